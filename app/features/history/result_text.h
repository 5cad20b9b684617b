#pragma once
// Text forms of one saved speed test: the plain text that "Copy result" puts on the clipboard
// and the heading of the details view. Pure functions, plus the QML singleton "ResultText"
// that also answers the system's clock setting and writes the clipboard. UI thread.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "core/format.h"
#include "core/preference_enums.h"
#include "data/speed_test_result.h"

namespace vlm::app {

// Seven lines: "Velmora test, <d MMMM y>, <clock>", Download, Upload, Ping, Jitter,
// Connection, Server. No line feed after the last line.
QString resultAsText(const SpeedTestResult& result, TestUnit unit, bool use24Hour);
// "<EEEE, d MMMM y> · <clock>"
QString resultHeading(const QDateTime& at, bool use24Hour);
// "Cloudflare", and " · <city>" when the result names its server.
QString resultServerText(const std::optional<QString>& server);

class ResultText : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  using QObject::QObject;
  Q_INVOKABLE QString asText(const vlm::app::SpeedTestResult& result, int unit, bool use24Hour) const;
  Q_INVOKABLE QString heading(const QDateTime& at, bool use24Hour) const { return resultHeading(at, use24Hour); }
  // The result's server, or the words for a test that named none.
  Q_INVOKABLE QString serverText(const vlm::app::SpeedTestResult& result) const {
    return resultServerText(result.server());
  }
  // Read when asked, so that a change of the system setting shows at the next open.
  Q_INVOKABLE bool use24Hour() const { return systemUses24HourClock(); }
  // Puts plain text on the system clipboard.
  Q_INVOKABLE void copy(const QString& text) const;
};

}  // namespace vlm::app
