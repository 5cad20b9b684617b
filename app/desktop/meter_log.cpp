/*
 * Adding a line drops the oldest past the cap; joining builds one text.
 */
#include "desktop/meter_log.h"

namespace vlm::app {

void MeterLog::add(const QString& text, const QDateTime& when) {
  // Prints `when` unconverted, so callers must pass local time.
  lines_.push_back(when.toString(QStringLiteral("MM-dd HH:mm:ss")) + QLatin1Char(' ') + text);
  while (lines_.size() > kMaxLines) lines_.pop_front();
}

QString MeterLog::joined() const {
  QString out;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i) out += QLatin1Char('\n');
    out += lines_[i];
  }
  return out;
}

}  // namespace vlm::app
