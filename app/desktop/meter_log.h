#pragma once
// The meter's own log: the last 300 lines in memory, each "MM-dd HH:mm:ss <text>" in local
// time. A text with line breaks stays one entry.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <deque>

namespace vlm::app {

class MeterLog {
 public:
  static constexpr size_t kMaxLines = 300;

  void add(const QString& text, const QDateTime& when);
  const std::deque<QString>& lines() const { return lines_; }
  // Oldest first, joined with "\n"; empty when there are none.
  QString joined() const;

 private:
  std::deque<QString> lines_;
};

}  // namespace vlm::app
