/*
 * Opens libcurl at run time and keeps one function table for the process. load() goes through
 * candidate files until one opens, has the full set of functions and initialises, collecting a
 * reason for each file it rejects. instance() runs load() once, with the list from setCandidates()
 * or else the system's, and loadOffThread() makes that first call on a pool thread. candidatesLock
 * guards the chosen list and the flag that closes it to changes.
 */
#include "core/curl_library.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QPromise>
#include <QStringList>
#include <QThreadPool>
#include <QtGlobal>

#include <mutex>
#include <optional>
#include <type_traits>

namespace vlm::app {

namespace {

// The files instance() tries when a test has chosen them; fixed once instance() has run.
std::mutex candidatesLock;
// Empty means that nothing was chosen and systemCandidates() applies. A chosen list with no
// entries is different: load() then fails with "no file to try".
std::optional<QList<CurlLibrary::Candidate>> chosenCandidates;
bool instanceMade = false;

}  // namespace

QList<CurlLibrary::Candidate> CurlLibrary::systemCandidates() {
#if defined(Q_OS_WIN)
  // MSYS2 and MinGW builds ship libcurl-4.dll, curl's own Windows build libcurl-x64.dll,
  // vcpkg and CMake builds libcurl.dll. Only from the program's own folder, by full path: a bare
  // name would let Windows search the current folder and PATH, where anyone may plant a DLL.
  const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
  return {{folder + QStringLiteral("libcurl-4.dll")},
          {folder + QStringLiteral("libcurl-x64.dll")},
          {folder + QStringLiteral("libcurl.dll")}};
#else
  // libcurl.so.4: version 4 has been libcurl's binary interface since 2006.
  return {{QStringLiteral("curl"), 4}};
#endif
}

CurlLibrary CurlLibrary::load(const QList<Candidate>& candidates) {
  CurlLibrary out;
  QStringList failures;
  for (const Candidate& c : candidates) {
    // QLibrary leaves the library loaded when it goes away: curl stays for the process's life.
    QLibrary lib(c.name, c.majorVersion);
    if (!lib.load()) {
      failures << lib.errorString();
      continue;
    }
    CurlFunctions f;
    QString missing;
    // Casts the untyped address to the type of the slot it fills. Only the first missing symbol is
    // kept, which is enough to reject the file and name a cause.
    auto resolve = [&](auto& slot, const char* symbol) {
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(lib.resolve(symbol));
      if (!slot && missing.isEmpty()) missing = QString::fromLatin1(symbol);
    };
    resolve(f.global_init, "curl_global_init");
    resolve(f.version_info, "curl_version_info");
    resolve(f.easy_init, "curl_easy_init");
    resolve(f.easy_cleanup, "curl_easy_cleanup");
    resolve(f.easy_setopt, "curl_easy_setopt");
    resolve(f.easy_getinfo, "curl_easy_getinfo");
    resolve(f.easy_strerror, "curl_easy_strerror");
    resolve(f.easy_pause, "curl_easy_pause");
    resolve(f.easy_header, "curl_easy_header");
    resolve(f.easy_nextheader, "curl_easy_nextheader");
    resolve(f.multi_init, "curl_multi_init");
    resolve(f.multi_cleanup, "curl_multi_cleanup");
    resolve(f.multi_setopt, "curl_multi_setopt");
    resolve(f.multi_add_handle, "curl_multi_add_handle");
    resolve(f.multi_remove_handle, "curl_multi_remove_handle");
    resolve(f.multi_socket_action, "curl_multi_socket_action");
    resolve(f.multi_info_read, "curl_multi_info_read");
    resolve(f.slist_append, "curl_slist_append");
    resolve(f.slist_free_all, "curl_slist_free_all");
    // One absent function rejects the whole file, since the curl:: wrappers call through the table
    // without a null check.
    if (!missing.isEmpty()) {
      failures << QStringLiteral("%1 has no %2").arg(lib.fileName(), missing);
      lib.unload();
      continue;
    }
    // curl needs its global initialisation before other use. If it fails, easy_strerror can
    // already give the reason, because the full table has been resolved by now.
    const CURLcode init = f.global_init(CURL_GLOBAL_DEFAULT);
    if (init != CURLE_OK) {
      failures << QStringLiteral("%1 did not start (curl_global_init: %2)")
                      .arg(lib.fileName(), QString::fromUtf8(f.easy_strerror(init)));
      continue;
    }
    // The result is filled in only after each step has succeeded, so a rejected candidate leaves
    // no pointers behind in it.
    out.fns_ = f;
    out.fileName_ = lib.fileName();
    out.loaded_ = true;
    return out;
  }
  if (failures.isEmpty()) failures << QStringLiteral("no file to try");
  out.error_ = QStringLiteral("libcurl could not be loaded: %1").arg(failures.join(QStringLiteral("; ")));
  return out;
}

const CurlLibrary& CurlLibrary::instance() {
  static std::once_flag once;
  static CurlLibrary library;
  // Threads that arrive during the load block here until it ends, so none sees a half-filled
  // library. A failed load is kept as well: later calls return the same error and do not try
  // again.
  std::call_once(once, [] {
    QList<Candidate> candidates;
    {
      // The lock covers the choice of files but not the slow load, so loadStarted() can answer
      // while curl is still being opened.
      std::lock_guard lock(candidatesLock);
      instanceMade = true;
      candidates = chosenCandidates ? *chosenCandidates : systemCandidates();
    }
    library = load(candidates);
  });
  return library;
}

QFuture<void> CurlLibrary::loadOffThread() {
  static std::once_flag once;
  static QFuture<void> loaded;
  std::call_once(once, [] {
    // QPromise can be moved but not copied; the shared pointer lets the lambda be copied and keeps
    // the promise alive until the pool thread finishes it.
    auto promise = std::make_shared<QPromise<void>>();
    loaded = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise] {
      // The future becomes ready whether or not curl was found, so the caller still has to check
      // isLoaded().
      instance();
      promise->finish();
    });
  });
  return loaded;
}

bool CurlLibrary::loadStarted() {
  std::lock_guard lock(candidatesLock);
  return instanceMade;
}

bool CurlLibrary::setCandidates(QList<Candidate> candidates) {
  std::lock_guard lock(candidatesLock);
  // Once instance() has picked its list a change would have no effect, so it is refused. Before
  // that, a later call replaces an earlier one.
  if (instanceMade) return false;
  chosenCandidates = std::move(candidates);
  return true;
}

QString curl::easy_strerror(CURLcode code) {
  const CurlLibrary& lib = CurlLibrary::instance();
  // With no library, code 7 gives "curl error 7". The instance() call above loads the library on
  // this thread if nothing has done so yet.
  if (!lib.isLoaded()) return QStringLiteral("curl error %1").arg(static_cast<int>(code));
  return QString::fromUtf8(lib.functions().easy_strerror(code));
}

}  // namespace vlm::app
