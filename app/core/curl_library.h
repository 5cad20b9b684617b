#pragma once
// libcurl, opened when the first transfer needs it instead of linked: loading it with its
// dependencies (TLS, IDN, HTTP/2, SSH, LDAP...) cost every start 8-10 ms before the first
// frame, and nothing needs HTTP that early. The types and constants still come from
// <curl/curl.h>; the functions come from the table here, resolved once from whichever thread is
// first (the interface thread or the speed test's worker) and never unloaded.
//
// Callers check CurlLibrary::instance().isLoaded() where a transfer starts (a reply, a speed
// test phase); everything past that point holds a curl handle and calls the wrappers in
// `curl::` directly. Code on the interface thread first awaits HttpClient::libraryReady(), so
// the load itself runs on a pool thread.
#include <QFuture>
#include <QList>
#include <QString>

#include <curl/curl.h>

namespace vlm::app {

// The functions the app calls, typed from curl's own declarations.
struct CurlFunctions {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_version_info) version_info = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_easy_pause) easy_pause = nullptr;
  decltype(&::curl_easy_header) easy_header = nullptr;
  decltype(&::curl_easy_nextheader) easy_nextheader = nullptr;
  decltype(&::curl_multi_init) multi_init = nullptr;
  decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&::curl_multi_setopt) multi_setopt = nullptr;
  decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&::curl_multi_socket_action) multi_socket_action = nullptr;
  decltype(&::curl_multi_info_read) multi_info_read = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
};

class CurlLibrary {
 public:
  // A file to try, as QLibrary takes it: a bare name ("curl") and the major version of its
  // file name (4: libcurl.so.4), or -1 for none (Windows DLL names carry no version).
  struct Candidate {
    QString name;
    int majorVersion = -1;
  };
  // The files tried on this system, in order.
  static QList<Candidate> systemCandidates();

  // The process's library, loaded on the first call (thread-safe).
  static const CurlLibrary& instance();
  // Runs instance() once on a pool thread; ready when it has run. Opening curl and its TLS
  // stack takes 8-25 ms, too long for the interface thread (a daily update check starts while
  // the window shows its first frame).
  static QFuture<void> loadOffThread();
  // Whether instance() has begun loading (or has loaded) in this process.
  static bool loadStarted();
  // Sets the files instance() tries; only before its first call, else it returns false. For
  // tests of a system without libcurl.
  static bool setCandidates(QList<Candidate> candidates);

  // Opens the first candidate that has every function and initialises it. A failure leaves
  // every function null and says why in error().
  static CurlLibrary load(const QList<Candidate>& candidates);

  bool isLoaded() const { return loaded_; }
  QString error() const { return error_; }  // empty when loaded
  QString fileName() const { return fileName_; }
  const CurlFunctions& functions() const { return fns_; }

 private:
  CurlFunctions fns_;
  QString error_;
  QString fileName_;
  bool loaded_ = false;
};

// Thin wrappers over the process's table, named after the curl functions they call. Only for
// code that already holds a curl handle or has checked that the library is loaded.
namespace curl {

inline const CurlFunctions& fns() { return CurlLibrary::instance().functions(); }

inline curl_version_info_data* version_info(CURLversion v) { return fns().version_info(v); }
inline CURL* easy_init() { return fns().easy_init(); }
inline void easy_cleanup(CURL* easy) { fns().easy_cleanup(easy); }
template <typename T>
CURLcode easy_setopt(CURL* easy, CURLoption option, T value) {
  return fns().easy_setopt(easy, option, value);
}
template <typename T>
CURLcode easy_getinfo(CURL* easy, CURLINFO info, T* out) {
  return fns().easy_getinfo(easy, info, out);
}
inline CURLcode easy_pause(CURL* easy, int bitmask) { return fns().easy_pause(easy, bitmask); }
inline CURLHcode easy_header(CURL* easy, const char* name, size_t index, unsigned origin, int request,
                             curl_header** out) {
  return fns().easy_header(easy, name, index, origin, request, out);
}
inline curl_header* easy_nextheader(CURL* easy, unsigned origin, int request, curl_header* prev) {
  return fns().easy_nextheader(easy, origin, request, prev);
}
inline CURLM* multi_init() { return fns().multi_init(); }
inline CURLMcode multi_cleanup(CURLM* multi) { return fns().multi_cleanup(multi); }
template <typename T>
CURLMcode multi_setopt(CURLM* multi, CURLMoption option, T value) {
  return fns().multi_setopt(multi, option, value);
}
inline CURLMcode multi_add_handle(CURLM* multi, CURL* easy) { return fns().multi_add_handle(multi, easy); }
inline CURLMcode multi_remove_handle(CURLM* multi, CURL* easy) { return fns().multi_remove_handle(multi, easy); }
inline CURLMcode multi_socket_action(CURLM* multi, curl_socket_t fd, int ev, int* running) {
  return fns().multi_socket_action(multi, fd, ev, running);
}
inline CURLMsg* multi_info_read(CURLM* multi, int* left) { return fns().multi_info_read(multi, left); }
inline curl_slist* slist_append(curl_slist* list, const char* line) { return fns().slist_append(list, line); }
inline void slist_free_all(curl_slist* list) { fns().slist_free_all(list); }

// curl's text for a code; "curl error N" when the library is not there (a code that a caller
// made up rather than one curl returned).
QString easy_strerror(CURLcode code);

}  // namespace curl

}  // namespace vlm::app
