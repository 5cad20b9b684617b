#pragma once
// The plain values that cross between the speed test's main side and its transfer worker.
// Each crosses by value in a queued signal; the two sides share nothing else.
#include <QMetaType>
#include <QString>
#include <QUrl>

#include <optional>

#include "core/net_error.h"

namespace vlm::app {

// Server details read from one response's headers.
struct ServerInfo {
  std::optional<QString> city;
  std::optional<QString> ip;
  std::optional<QString> ray;
  bool operator==(const ServerInfo&) const = default;
};

// An error as a value: its kind, its text and, for a refused status, the status and address.
struct TransferError {
  NetError::Kind kind = NetError::Kind::Other;
  QString message;
  int status = 0;
  QString uri;

  static TransferError from(const NetError& e) { return {e.kind(), e.message(), e.status(), {}}; }
  NetError toNetError() const {
    return NetError(kind, uri.isEmpty() ? message : QStringLiteral("%1, uri = %2").arg(message, uri), status);
  }
};

struct TransferStart {
  bool upload = false;
  qint64 durationUs = 0;
  int streams = 6;
  QUrl base;
};

struct TransferTick {
  qint64 elapsedUs = 0;
  qint64 bytes = 0;
};

struct TransferTotals {
  qint64 elapsedUs = 0;
  qint64 bytes = 0;
  int errors = 0;
  std::optional<TransferError> error;
  std::optional<TransferError> httpError;
};

}  // namespace vlm::app

Q_DECLARE_METATYPE(vlm::app::ServerInfo)
Q_DECLARE_METATYPE(vlm::app::TransferStart)
Q_DECLARE_METATYPE(vlm::app::TransferTick)
Q_DECLARE_METATYPE(vlm::app::TransferTotals)
