#pragma once
// A loopback listener that counts the connections made to it: an address a test plants in
// outside text (an <img src=...>) must never be fetched by the page that shows the text.
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace vlm::testing {

class FetchTrap {
 public:
  FetchTrap() {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        ++hits_;
        s->close();
        s->deleteLater();
      }
    });
  }
  bool listening() const { return server_.isListening(); }
  int hits() const { return hits_; }
  // Markup that a page rendering rich text would fetch from here.
  QString imageMarkup() const {
    return QStringLiteral("<img src=\"http://127.0.0.1:%1/x.png\">").arg(server_.serverPort());
  }

 private:
  QTcpServer server_;
  int hits_ = 0;
};

}  // namespace vlm::testing
