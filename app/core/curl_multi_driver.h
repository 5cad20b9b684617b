#pragma once
// CurlMultiDriver runs a curl multi handle on the event loop of the thread it lives in: socket
// notifiers for curl's sockets, one timer for curl's time-outs. HttpClient drives one on the
// main thread; the speed test's transfer worker drives its own in its thread.
#include <QHash>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

#include "core/net_error.h"

typedef void CURL;
typedef void CURLM;

namespace vlm::app {

// Without libcurl: the error a transfer fails with, saying why; nothing once it is loaded.
std::optional<NetError> curlMissing();

// Drives one curl multi handle from the Qt event loop of the thread it lives in.
class CurlMultiDriver : public QObject {
  Q_OBJECT
 public:
  using DoneFn = std::function<void(int curlCode)>;
  // Throws NetError when libcurl cannot be loaded.
  explicit CurlMultiDriver(QObject* parent = nullptr);
  ~CurlMultiDriver() override;  // removes (does not clean up) every easy handle still added

  CURLM* multi() const { return multi_; }
  // Adds a prepared easy handle; `done` runs (from the event loop, outside curl) once it
  // finishes. The handle stays owned by the caller.
  void add(CURL* easy, DoneFn done);
  // Removes a handle without calling its `done`. Safe for handles not added.
  void remove(CURL* easy);
  // Pokes curl after a paused transfer was resumed.
  void kick();
  int activeCount() const { return static_cast<int>(handles_.size()); }

 private:
  struct Watch;
  static int socketCallback(CURL* easy, long long fd, int what, void* userp, void* socketp);
  static int timerCallback(CURLM* multi, long timeoutMs, void* userp);
  void onSocket(long long fd, int evBitmask);
  void onTimeout();
  void drain();

  CURLM* multi_ = nullptr;
  QTimer timer_;
  QHash<long long, Watch*> watches_;
  QHash<CURL*, DoneFn> handles_;
  bool inCurl_ = false;
};

}  // namespace vlm::app
