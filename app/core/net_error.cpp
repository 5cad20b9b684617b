/*
 * Builds the network error that callers sort by kind, and translates curl result codes into it. A
 * finished transfer's code goes through fromCurl(), which picks the text and the kind separately;
 * isNetworkKind() and kindName() then work from the kind alone.
 */
#include "core/net_error.h"

#include <curl/curl.h>

#include "core/curl_library.h"

namespace vlm::app {

// The text is stored as UTF-8, which message() relies on when it decodes what().
NetError::NetError(Kind kind, const QString& message, int status)
    : std::runtime_error(message.toStdString()), kind_(kind), status_(status) {}

// State, Cancelled and Other are left out: they say nothing about whether the peer can be reached.
bool NetError::isNetworkKind() const {
  return kind_ == Kind::Socket || kind_ == Kind::Tls || kind_ == Kind::Timeout || kind_ == Kind::Http;
}

const char* NetError::kindName(Kind kind) {
  switch (kind) {
    case Kind::Socket:
      return "SocketException";
    case Kind::Tls:
      return "HandshakeException";
    case Kind::Timeout:
      return "TimeoutException";
    case Kind::Http:
      return "HttpException";
    case Kind::State:
      return "StateError";
    case Kind::Cancelled:
      return "Cancelled";
    case Kind::Other:
      return "Error";
  }
  // Reached only by a value outside the enumerators, since the switch has no default.
  return "Error";
}

NetError NetError::fromCurl(int code, const char* detail) {
  const auto c = static_cast<CURLcode>(code);
  // curl's own detail wins; a null or empty buffer falls back to the generic text for the code.
  QString text = (detail && *detail) ? QString::fromUtf8(detail) : curl::easy_strerror(c);
  // Codes not listed below keep this kind, for example CURLE_COULDNT_CONNECT.
  Kind kind = Kind::Socket;
  switch (c) {
    case CURLE_OPERATION_TIMEDOUT:
      kind = Kind::Timeout;
      break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
      kind = Kind::Tls;
      break;
    case CURLE_ABORTED_BY_CALLBACK:
      kind = Kind::Cancelled;
      break;
    // What the server sent was no HTTP: a reply without a status line ("Received HTTP/0.9"),
    // or a header line too long to hold (curl reports that as out of memory).
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_OUT_OF_MEMORY:
      kind = Kind::Http;
      break;
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_URL_MALFORMAT:
    case CURLE_FAILED_INIT:
    case CURLE_NOT_BUILT_IN:
    case CURLE_UNKNOWN_OPTION:
      kind = Kind::Other;
      break;
    default:
      break;
  }
  // No status is passed, so status() is 0 here even for Kind::Http.
  return NetError(kind, text);
}

}  // namespace vlm::app
