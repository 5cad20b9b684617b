#pragma once
// Collects what Qt prints (warnings, QML errors) while a piece of a test runs.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

namespace vlm::testing {

inline QStringList& collectedMessages() {
  static QStringList messages;
  return messages;
}

// Runs `body` and returns every message Qt printed meanwhile (the previous handler is restored).
inline QStringList collectMessages(const std::function<void()>& body) {
  collectedMessages().clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { collectedMessages() << m; });
  body();
  qInstallMessageHandler(previous);
  return collectedMessages();
}

}  // namespace vlm::testing
