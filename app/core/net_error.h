#pragma once
#include <QString>

#include <stdexcept>

namespace vlm::app {

// A failure of a network step, sorted by kind so that callers can tell "cannot reach the
// server" from programming or state errors.
class NetError : public std::runtime_error {
 public:
  enum class Kind {
    Socket,     // connect, send, receive, DNS, a cut connection, a short body
    Tls,        // handshake or certificate
    Timeout,    // a step took longer than its limit
    Http,       // a response status the caller does not accept
    State,      // an object used in a state that does not allow it (a closed client, an ended worker)
    Cancelled,  // the caller closed the client or aborted the request
    Other,
  };
  NetError(Kind kind, const QString& message, int status = 0);
  Kind kind() const { return kind_; }
  int status() const { return status_; }
  QString message() const { return QString::fromUtf8(what()); }
  // True for the kinds that mean the peer could not be reached or talked to.
  bool isNetworkKind() const;
  static const char* kindName(Kind kind);

  // The error for a finished curl transfer; `detail` is curl's error buffer (may be empty).
  static NetError fromCurl(int code, const char* detail);

 private:
  Kind kind_;
  int status_;
};

}  // namespace vlm::app
