#include "dev_overrides.h"

#include <QFile>

namespace vlm::app {
namespace {
// A positive whole number of milliseconds from `name`, else 0.
std::chrono::milliseconds readMs(const char* name) {
  const int ms = qEnvironmentVariableIntValue(name);
  return std::chrono::milliseconds(ms > 0 ? ms : 0);
}
// Reads "https://host:port[/prefix][;CA-FILE]" from the variable `name`; false when unset or
// not such an address.
bool readServiceOverride(const char* name, QUrl& base, QByteArray& caPem) {
  const QString value = qEnvironmentVariable(name);
  if (value.isEmpty()) return false;
  const int cut = value.indexOf(QLatin1Char(';'));
  const QUrl url(cut < 0 ? value : value.left(cut));
  // Only an absolute https address: anything else would quietly talk to the wrong thing.
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return false;
  base = url;
  if (cut >= 0) {
    QFile ca(value.mid(cut + 1));
    if (ca.open(QIODevice::ReadOnly)) caPem = ca.readAll();
  }
  return true;
}
}  // namespace

DevOverrides DevOverrides::fromEnvironment() {
  DevOverrides d;
  const QString theme = qEnvironmentVariable("VELMORA_DEV_THEME");
  if (theme == QLatin1String("light") || theme == QLatin1String("dark")) d.theme = theme;
  bool ok = false;
  const int page = qEnvironmentVariable("VELMORA_DEV_PAGE").toInt(&ok);
  if (ok && page >= 0 && page <= 4) d.page = page;
  const QString accent = qEnvironmentVariable("VELMORA_DEV_ACCENT");
  if (!accent.isEmpty()) d.accent = QColor(accent);
  readServiceOverride("VELMORA_DEV_SPEEDTEST", d.speedTestBase, d.speedTestCaPem);
  QUrl site;
  if (readServiceOverride("VELMORA_DEV_SITE", site, d.siteCaPem)) d.site = site.toString();
  const double scale = qEnvironmentVariable("VELMORA_DEV_TEXT_SCALE").toDouble(&ok);
  d.textScale = ok && scale >= 0.5 && scale <= 3.0 ? scale : 0.0;
  d.meterTick = readMs("VELMORA_DEV_TICK_MS");
  d.usageWriteHold = readMs("VELMORA_DEV_USAGE_WRITE_DELAY_MS");
  return d;
}

}  // namespace vlm::app
