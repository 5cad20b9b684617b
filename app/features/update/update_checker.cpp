/*
 * Finds out whether a newer release exists and, where possible, installs it. Starting a check
 * creates a Running object that later callers share; runCheck waits for the running version,
 * fetches and validates the site's manifest, stores the outcome with its time in the preferences
 * and sets the status. startUpdateTask repeats the check before it installs, or returns the
 * download page for the caller to open. Coroutines that touch the checker after a wait copy alive_
 * first and test it afterwards, because the checker may be destroyed meanwhile. The stored release
 * and times are read back on construction, so an update found earlier can be offered before the
 * next check.
 */
#include "features/update/update_checker.h"

#include <QJsonDocument>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include <coroutine>
#include <vector>

#include "build_config.h"
#include "core/app_log.h"
#include "core/detached.h"
#include "core/http_client.h"
#include "core/preferences_store.h"
#include "core/error_text.h"

namespace vlm::app {

namespace {
// Times are stored as milliseconds since the epoch. The four latest* keys describe one release,
// and storeRelease writes or removes them together.
const QString kLastChecked = QStringLiteral("update.lastChecked");
const QString kLastFailed = QStringLiteral("update.lastFailed");
const QString kLatestVersion = QStringLiteral("update.latestVersion");
const QString kLatestUrl = QStringLiteral("update.latestUrl");
const QString kLatestBuild = QStringLiteral("update.latestBuild");
const QString kLatestPackage = QStringLiteral("update.latestPackage");

// A manifest is a few hundred bytes; anything far larger is not one.
constexpr qsizetype kMaxManifestBytes = 1 << 20;

// Opens once; every waiter, before or after, goes on (on a later turn of the event loop).
class Latch {
 public:
  bool isOpen() const { return open_; }
  void open() {
    if (open_) return;
    open_ = true;
    // The list is emptied first, and the timers let the code that opened the latch finish its turn
    // before a waiter runs. The handles are not owned, so a suspended coroutine must still exist
    // when its timer fires.
    for (auto h : std::exchange(waiters_, {})) QTimer::singleShot(0, [h] { h.resume(); });
  }
  auto operator co_await() {
    struct Awaiter {
      Latch* latch;
      // Waiting on a latch that is already open does not suspend; only queued waiters go through
      // the timer.
      bool await_ready() const noexcept { return latch->open_; }
      void await_suspend(std::coroutine_handle<> h) { latch->waiters_.push_back(h); }
      void await_resume() const noexcept {}
    };
    // Holds a plain pointer to the latch, so callers keep a shared_ptr to its owner while they
    // wait.
    return Awaiter{this};
  }

 private:
  bool open_ = false;
  std::vector<std::coroutine_handle<>> waiters_;
};

// Release pages open in the browser; any other scheme could start an arbitrary handler.
std::optional<QString> browsablePage(const QString& url) {
  if (!isWebPageAddress(url)) return std::nullopt;
  return url;
}

QCoro::Task<RunningVersion> buildVersion() {
  co_return RunningVersion{QString::fromLatin1(build::kVersion), QString::fromLatin1(build::kBuildNumber)};
}
}  // namespace

struct UpdateChecker::Running {
  Latch ended;
};

struct UpdateChecker::Init {
  Latch done;
};

// ---- Manifest --------------------------------------------------------------------------------

QCoro::Task<std::optional<ReleaseInfo>> fetchFromWebsite(QString arch, ReleaseFetchOptions options) {
  QCoro::Task<> curlReady = HttpClient::libraryReady();
  co_await curlReady;
  HttpOptions http;
  http.connectTimeout = options.connectTimeout;
  http.extraCaPem = options.extraCaPem;
  http.userAgent = "Velmora-UpdateCheck";
  HttpClient client(http);
  QString site = options.siteUrl.isEmpty() ? QString::fromLatin1(build::kSiteUrl) : options.siteUrl;
  while (site.endsWith(QLatin1Char('/'))) site.chop(1);
  HttpRequest request;
  // With the trailing slashes cut, a site text ending in "//" and one ending in none give the same
  // address.
  request.url = QUrl(site + QStringLiteral("/version.json"));
  request.maxRedirects = 5;
  std::optional<ReleaseInfo> release;
  try {
    auto reply = client.send(std::move(request));
    QCoro::Task<void> head = reply->head(options.responseTimeout);
    co_await head;
    QByteArray body;
    for (;;) {
      QCoro::Task<std::optional<QByteArray>> next = reply->next(options.responseTimeout);
      auto chunk = co_await next;
      if (!chunk) break;
      body.append(*chunk);
      // Tested after each chunk, so the body stays within the limit plus one chunk: 1,048,576
      // bytes pass, one byte more throws.
      if (body.size() > kMaxManifestBytes) throw std::runtime_error("The manifest is too large");
    }
    // Stateless makes a sequence cut off at the end of the body an error instead of saving it for
    // a next call. decode returns a lazy object, so hasError means something only after the
    // conversion to QString.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (utf8.hasError()) throw std::runtime_error("The manifest is not UTF-8");
    // Runs after the size and UTF-8 tests, so a reply that fails those reports them rather than
    // its status.
    if (reply->status() != 200) {
      throw NetError(NetError::Kind::Http, QStringLiteral("Website responded %1").arg(reply->status()),
                     reply->status());
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
      throw std::runtime_error("The manifest is not JSON: " + parseError.errorString().toStdString());
    }
    if (!doc.isObject()) throw std::runtime_error("The manifest is not a JSON object");
    release = ReleaseInfo::fromWebsite(doc.object(), arch);
  } catch (...) {
    client.close();  // drop the connection rather than reuse it
    throw;
  }
  co_return release;
}

// ---- UpdateChecker ---------------------------------------------------------------------------

UpdateChecker::UpdateChecker(PreferencesStore& store, Options options, QObject* parent)
    : QObject(parent), store_(store), options_(std::move(options)) {
  if (!options_.runningVersion) options_.runningVersion = buildVersion;
  installer_ = options_.makeInstaller ? options_.makeInstaller() : windowsInstaller();

  auto stamp = [this](const QString& key) -> std::optional<QDateTime> {
    const auto ms = store_.getInt(key);
    if (!ms) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*ms).toLocalTime();
  };
  lastChecked_ = stamp(kLastChecked);
  lastFailed_ = stamp(kLastFailed);

  const auto version = store_.getString(kLatestVersion);
  const auto url = store_.getString(kLatestUrl);
  // What an older build stored unchecked is dropped rather than named, shown or opened.
  if (version && url && isPlainVersion(*version) && isWebPageAddress(*url)) {
    ReleaseInfo r;
    r.version = *version;
    r.url = *url;
    r.build = store_.getInt(kLatestBuild);
    if (const auto pkg = store_.getString(kLatestPackage)) r.package = UpdatePackage::fromJsonText(*pkg);
    latest_ = std::move(r);
  }
}

UpdateChecker::~UpdateChecker() { dispose(); }

void UpdateChecker::dispose() {
  // Tasks still in flight see this and end without touching the checker.
  *alive_ = false;
}

QDateTime UpdateChecker::now() const { return options_.now ? options_.now() : QDateTime::currentDateTime(); }

QCoro::Task<> UpdateChecker::init() {
  if (!init_) {
    // Set before the lookup starts, because a QCoro task runs at once up to its first suspension
    // and copies init_ right away.
    init_ = std::make_shared<Init>();
    runDetached(lookUpRunningVersion());
  }
  auto state = init_;
  co_await state->done;
}

QCoro::Task<> UpdateChecker::lookUpRunningVersion() {
  auto alive = alive_;
  auto state = init_;
  if (currentVersion_.isEmpty()) {
    // The lookup races a timer; whichever ends first decides, and a late answer is dropped.
    struct Lookup {
      Latch ended;
      std::optional<RunningVersion> value;
    };
    // Shared by the query and the timer, so whichever comes last still finds it after this
    // coroutine has ended.
    auto lookup = std::make_shared<Lookup>();
    auto ask = [](std::function<QCoro::Task<RunningVersion>()> query, std::shared_ptr<Lookup> l) -> QCoro::Task<> {
      try {
        QCoro::Task<RunningVersion> answer = query();
        l->value = co_await answer;
      } catch (...) {
      }
      // Reached after an exception too: the value stays empty and the wait ends without needing
      // the timeout.
      l->ended.open();
    };
    runDetached(ask(options_.runningVersion, lookup));
    QTimer::singleShot(options_.runningVersionTimeout, [lookup] { lookup->ended.open(); });
    co_await lookup->ended;
    if (!*alive) co_return;
    if (lookup->value) {
      currentVersion_ = lookup->value->version;
      if (!currentBuild_) {
        bool ok = false;
        // " 41 " gives 41, while "41a" or an empty text leaves the build unknown, and
        // updateAvailable then compares versions.
        const qint64 build = lookup->value->build.trimmed().toLongLong(&ok);
        if (ok) currentBuild_ = build;
      }
    }
  }
  Q_EMIT versionsChanged();
  // A release stored by an earlier run can be offered here, before a check has reached the site.
  if (updateAvailable()) setStatus(UpdateStatus::Available);
  // Opened last, so whoever awaited init() finds the version and build settled.
  state->done.open();
}

void UpdateChecker::setStatus(UpdateStatus status) {
  if (status_ == status) return;
  status_ = status;
  Q_EMIT statusChanged();
}

bool UpdateChecker::isDue() const { return vlm::app::isDue(lastChecked_, lastFailed_, now()); }

bool UpdateChecker::updateAvailable() const {
  return vlm::app::updateAvailable(latest_, currentVersion_, currentBuild_);
}

QCoro::Task<> UpdateChecker::checkIfDueTask() {
  if (!isDue()) co_return;
  QCoro::Task<> running = checkTask(true);
  co_await running;
}

QCoro::Task<> UpdateChecker::checkTask(bool silent) {
  if (status_ == UpdateStatus::Installing) co_return;
  // A visible request joins a silent check under way instead of starting a second one; from then
  // on a failure can show as Error rather than Idle.
  if (!silent && running_ && status_ != UpdateStatus::Checking) {
    setStatus(UpdateStatus::Checking);
    visible_ = true;
  }
  if (!running_) {
    running_ = std::make_shared<Running>();
    visible_ = !silent;
    runDetached(runCheck(running_));
  }
  // runCheck resets running_ before it opens the latch, so the waiter keeps its own reference.
  auto running = running_;
  co_await running->ended;
}

QCoro::Task<> UpdateChecker::runCheck(std::shared_ptr<Running> running) {
  auto alive = alive_;
  QCoro::Task<> starting = init();
  co_await starting;
  if (!*alive) co_return;
  // A visible call may have joined while the lookup ran; it keeps the check visible.
  if (visible_) setStatus(UpdateStatus::Checking);

  std::optional<ReleaseInfo> release;
  std::exception_ptr failure;
  try {
    QCoro::Task<std::optional<ReleaseInfo>> fetching = fetchFromWebsite(QStringLiteral("x64"), options_.fetch);
    release = co_await fetching;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*alive) co_return;

  if (!failure) {
    const QDateTime at = now();
    lastChecked_ = at;
    lastFailed_.reset();
    store_.setInt(kLastChecked, at.toMSecsSinceEpoch());
    store_.remove(kLastFailed);
    // A manifest without a usable Windows entry is no failure: it clears the stored release as
    // well, and the status becomes UpToDate.
    latest_ = std::move(release);
    storeRelease();
    Q_EMIT versionsChanged();
    setStatus(updateAvailable() ? UpdateStatus::Available : UpdateStatus::UpToDate);
  } else {
    AppLog::instance().i(QStringLiteral("Update check failed: ") + errorText(failure));
    const QDateTime at = now();
    lastFailed_ = at;
    store_.setInt(kLastFailed, at.toMSecsSinceEpoch());
    // A failure keeps the release already known, so an update found earlier stays on offer;
    // otherwise a silent check goes back to Idle. lastChecked_ is left alone as well: after a
    // success 8 days ago and a failure 2 hours ago, the next check is due 22 hours from now.
    setStatus(updateAvailable() ? UpdateStatus::Available : (visible_ ? UpdateStatus::Error : UpdateStatus::Idle));
  }
  // Cleared before checkEnded, so a handler that asks for a new check starts one instead of
  // joining this finished one.
  if (running_ == running) running_.reset();
  Q_EMIT checkEnded();
  running->ended.open();
}

void UpdateChecker::storeRelease() {
  if (!latest_) {
    for (const QString& key : {kLatestVersion, kLatestUrl, kLatestBuild, kLatestPackage}) store_.remove(key);
    return;
  }
  store_.setString(kLatestVersion, latest_->version);
  store_.setString(kLatestUrl, latest_->url);
  if (latest_->build) {
    store_.setInt(kLatestBuild, *latest_->build);
  } else {
    // Removing the key keeps an older release's build from being read back with the new version.
    store_.remove(kLatestBuild);
  }
  if (latest_->package) {
    store_.setString(kLatestPackage, latest_->package->toJsonText());
  } else {
    store_.remove(kLatestPackage);
  }
}

QCoro::Task<std::optional<QString>> UpdateChecker::startUpdateTask() {
  auto alive = alive_;
  if (!latest_) co_return std::nullopt;
  // These cases cannot install, so the page is returned without a check. An earlier install error
  // counts among them, which makes the next attempt a manual one.
  if (!installer_ || installError_ || !latest_->package || !latest_->build) co_return browsablePage(latest_->url);
  QCoro::Task<> checking = checkTask(false);
  co_await checking;
  if (!*alive) co_return std::nullopt;
  // The check may have replaced or cleared latest_, so it is tested again; selfInstall gets a
  // copy.
  if (latest_ && updateAvailable()) {
    if (!installError_ && latest_->package && latest_->build) {
      QCoro::Task<> installing = selfInstall(*latest_);
      co_await installing;
      co_return std::nullopt;
    }
    co_return browsablePage(latest_->url);
  }
  co_return std::nullopt;
}

QCoro::Task<> UpdateChecker::selfInstall(ReleaseInfo release) {
  if (status_ == UpdateStatus::Installing) co_return;
  auto alive = alive_;
  setStatus(UpdateStatus::Installing);
  installProgress_ = 0;
  Q_EMIT installProgressChanged();
  UpdateProgress progress = [this, alive](double fraction) {
    // The installer may report after the checker is gone; the shared flag turns such calls into
    // no-ops.
    if (!*alive) return;
    installProgress_ = fraction;
    Q_EMIT installProgressChanged();
  };
  std::exception_ptr failure;
  try {
    QCoro::Task<> installing = installer_->install(release, progress);
    co_await installing;
  } catch (...) {
    failure = std::current_exception();
  }
  // After a success the status stays Installing, so further checks and installs return at once.
  if (!failure || !*alive) co_return;
  AppLog::instance().i(QStringLiteral("Update install failed: ") + errorText(failure));
  try {
    std::rethrow_exception(failure);
  } catch (const UpdateFailure& e) {
    installError_ = e.message();
  } catch (...) {
    installError_ = QStringLiteral("Couldn\u2019t install it");
  }
  Q_EMIT installErrorChanged();
  setStatus(UpdateStatus::Available);
}

QCoro::QmlTask UpdateChecker::check(bool silent) { return checkTask(silent); }

QCoro::QmlTask UpdateChecker::checkIfDue() { return checkIfDueTask(); }

QCoro::QmlTask UpdateChecker::startUpdate() {
  // The checker is passed as a parameter, because a capture would be lost with the closure when
  // this function returns.
  auto asValue = [](UpdateChecker* self) -> QCoro::Task<QVariant> {
    QCoro::Task<std::optional<QString>> starting = self->startUpdateTask();
    const auto page = co_await starting;
    co_return page ? QVariant(*page) : QVariant::fromValue(nullptr);
  };
  return asValue(this);
}

QString UpdateChecker::statusText(UpdateStatus status) {
  switch (status) {
    case UpdateStatus::Idle:
      return QStringLiteral("UpdateStatus.idle");
    case UpdateStatus::Checking:
      return QStringLiteral("UpdateStatus.checking");
    case UpdateStatus::UpToDate:
      return QStringLiteral("UpdateStatus.upToDate");
    case UpdateStatus::Available:
      return QStringLiteral("UpdateStatus.available");
    case UpdateStatus::Installing:
      return QStringLiteral("UpdateStatus.installing");
    case UpdateStatus::Error:
      return QStringLiteral("UpdateStatus.error");
  }
  return {};
}

QString UpdateChecker::statusText() const { return statusText(status_); }

namespace {
// When both builds are known and the version texts match exactly, both names carry the build:
// "1.2.3 (build 41)" against "1.2.3 (build 42)". The comparison is textual, so "1.2" and "1.2.0"
// count as different here although compareVersions ranks them equal.
bool sameNames(const std::optional<ReleaseInfo>& latest, const QString& currentVersion,
               std::optional<qint64> currentBuild) {
  return latest && latest->build && currentBuild && latest->version == currentVersion;
}
}  // namespace

QString UpdateChecker::currentName() const {
  return releaseName(currentVersion_, currentBuild_, sameNames(latest_, currentVersion_, currentBuild_));
}

QString UpdateChecker::latestName() const {
  if (!latest_) return {};
  return releaseName(latest_->version, latest_->build, sameNames(latest_, currentVersion_, currentBuild_));
}

namespace {
// QML reads this as null; an empty QVariant would read as undefined.
QVariant none() { return QVariant::fromValue(nullptr); }
}  // namespace

QVariant UpdateChecker::currentBuildValue() const { return currentBuild_ ? QVariant(*currentBuild_) : none(); }

QVariant UpdateChecker::latestValue() const {
  if (!latest_) return none();
  QVariantMap m;
  m.insert(QStringLiteral("version"), latest_->version);
  // An address that is not http or https reaches QML as an empty text.
  m.insert(QStringLiteral("url"), browsablePage(latest_->url).value_or(QString()));
  m.insert(QStringLiteral("build"), latest_->build ? QVariant(*latest_->build) : none());
  m.insert(QStringLiteral("hasPackage"), latest_->package.has_value());
  return m;
}

QVariant UpdateChecker::lastCheckedValue() const { return lastChecked_ ? QVariant(*lastChecked_) : none(); }

QVariant UpdateChecker::lastFailedValue() const { return lastFailed_ ? QVariant(*lastFailed_) : none(); }

QVariant UpdateChecker::installErrorValue() const { return installError_ ? QVariant(*installError_) : none(); }

}  // namespace vlm::app
