/*
 * Runs curl transfers on the Qt event loop through curl's multi-socket interface. curl says which
 * sockets and what timeout it wants through socketCallback() and timerCallback(), which set up
 * notifiers and the single timer. When one of these fires, onSocket() or onTimeout() hands the
 * event to curl, and drain() then reports finished transfers to the functions given to add().
 */
#include "core/curl_multi_driver.h"

#include <QSocketNotifier>

#include <curl/curl.h>

#include "core/curl_library.h"

namespace vlm::app {

std::optional<NetError> curlMissing() {
  const CurlLibrary& lib = CurlLibrary::instance();
  if (lib.isLoaded()) return std::nullopt;
  return NetError(NetError::Kind::Other, lib.error());
}

struct CurlMultiDriver::Watch {
  QSocketNotifier* read = nullptr;
  QSocketNotifier* write = nullptr;
  ~Watch() {
    for (QSocketNotifier* n : {read, write}) {
      if (n) {
        // curl can drop a socket while that socket's own notifier is still emitting, so deletion
        // is deferred. Disabling it at once stops further events for a descriptor that may be
        // closed by then.
        n->setEnabled(false);
        n->deleteLater();
      }
    }
  }
};

CurlMultiDriver::CurlMultiDriver(QObject* parent) : QObject(parent) {
  // Has to come before the first curl:: call, which would go through a null pointer without the
  // library.
  if (auto missing = curlMissing()) throw *missing;
  multi_ = curl::multi_init();
  curl::multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlMultiDriver::socketCallback);
  curl::multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curl::multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlMultiDriver::timerCallback);
  curl::multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &CurlMultiDriver::onTimeout);
}

CurlMultiDriver::~CurlMultiDriver() {
  timer_.stop();
  // Handles are detached before the multi handle is cleaned up, and their done functions are
  // dropped uncalled. The easy handles themselves are not freed here.
  const auto easies = handles_.keys();
  handles_.clear();
  for (CURL* e : easies) curl::multi_remove_handle(multi_, e);
  curl::multi_cleanup(multi_);  // closes the cached connections; may call socketCallback
  qDeleteAll(watches_);
  watches_.clear();
}

void CurlMultiDriver::add(CURL* easy, DoneFn done) {
  handles_.insert(easy, std::move(done));
  curl::multi_add_handle(multi_, easy);  // curl asks for a 0 ms timer to start it
}

void CurlMultiDriver::remove(CURL* easy) {
  // The done function is not called for a removed transfer. A handle that is unknown or already
  // reported is ignored, so calling this from a done function does no harm.
  if (handles_.remove(easy)) curl::multi_remove_handle(multi_, easy);
}

void CurlMultiDriver::kick() {
  // curl must not be re-entered from its own callbacks; outside them, the zero timer makes
  // onTimeout() run from the event loop.
  if (inCurl_) return;
  timer_.start(0);
}

int CurlMultiDriver::socketCallback(CURL*, long long fd, int what, void* userp, void*) {
  auto* self = static_cast<CurlMultiDriver*>(userp);
  if (what == CURL_POLL_REMOVE) {
    delete self->watches_.take(fd);
    return 0;
  }
  Watch* w = self->watches_.value(fd);
  if (!w) {
    w = new Watch;
    self->watches_.insert(fd, w);
  }
  const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
  const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
  // Notifiers are made on first need and afterwards just switched. CURL_POLL_IN creates the read
  // one alone; a later CURL_POLL_OUT creates the write one and disables the read one.
  auto ensure = [self, fd](QSocketNotifier*& n, QSocketNotifier::Type type, bool want, int ev) {
    if (want && !n) {
      n = new QSocketNotifier(static_cast<qintptr>(fd), type, self);
      QObject::connect(n, &QSocketNotifier::activated, self, [self, fd, ev] { self->onSocket(fd, ev); });
    }
    if (n) n->setEnabled(want);
  };
  ensure(w->read, QSocketNotifier::Read, wantRead, CURL_CSELECT_IN);
  ensure(w->write, QSocketNotifier::Write, wantWrite, CURL_CSELECT_OUT);
  return 0;
}

int CurlMultiDriver::timerCallback(CURLM*, long timeoutMs, void* userp) {
  auto* self = static_cast<CurlMultiDriver*>(userp);
  if (timeoutMs < 0) {
    self->timer_.stop();
  } else {
    // Even a timeout of 0 goes through the event loop, since curl may not be called from inside
    // this callback. A restart replaces the previous timeout.
    self->timer_.start(static_cast<int>(timeoutMs));
  }
  return 0;
}

void CurlMultiDriver::onSocket(long long fd, int ev) {
  int running = 0;
  inCurl_ = true;
  curl::multi_socket_action(multi_, static_cast<curl_socket_t>(fd), ev, &running);
  inCurl_ = false;
  drain();
}

void CurlMultiDriver::onTimeout() {
  int running = 0;
  inCurl_ = true;
  curl::multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
  inCurl_ = false;
  drain();
}

void CurlMultiDriver::drain() {
  // Results are copied out first, because removing a handle invalidates the message curl returned
  // for it.
  QList<QPair<CURL*, int>> finished;
  int left = 0;
  while (CURLMsg* msg = curl::multi_info_read(multi_, &left)) {
    if (msg->msg == CURLMSG_DONE) finished.append({msg->easy_handle, static_cast<int>(msg->data.result)});
  }
  QPointer<CurlMultiDriver> alive(this);
  for (const auto& [easy, code] : finished) {
    if (!alive) return;
    // An earlier done function may have removed this transfer. If A and B finish together and A's
    // function calls remove(B), B is skipped here.
    auto it = handles_.find(easy);
    if (it == handles_.end()) continue;
    // The entry is taken out before the call, so the done function may add the same handle again
    // or delete the driver.
    DoneFn done = std::move(it.value());
    handles_.erase(it);
    curl::multi_remove_handle(multi_, easy);
    if (done) done(code);
  }
}

}  // namespace vlm::app
