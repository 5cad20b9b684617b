/*
 * Runs a speed test as one coroutine: find the network kind, measure latency, download and upload
 * in turn, then add the result to the history. A request may first stop at a question about mobile
 * data, whose answer starts or drops the test. The coroutine and its tick callbacks change
 * members, and notify() then signals only the groups that differ from the last announced copy. A
 * cancel or the controller's destruction can come during a wait, so a run is known by its engine:
 * once engine_ no longer holds that engine, the run is stale and does not reach Done.
 */
#include "features/speedtest/speed_test_controller.h"

#include <QMetaMethod>
#include <QPointer>

#include "core/app_log.h"
#include "core/detached.h"
#include "core/error_text.h"

namespace vlm::app {

const QString SpeedTestController::kOfflineMessage =
    QStringLiteral("You are offline. Connect to Wi\u2011Fi or Ethernet and try again.");
const QString SpeedTestController::kUnreachableMessage =
    QStringLiteral("Couldn't reach the test server. Check your connection and try again.");
const QString SpeedTestController::kGenericMessage =
    QStringLiteral("Something went wrong during the test. Please try again.");

SpeedTestController::SpeedTestController(HistoryController* history, NetworkKindQuery networkKind,
                                         SpeedTestEngineOptions engineOptions, QObject* parent)
    : QObject(parent),
      history_(history),
      networkKind_(std::move(networkKind)),
      engineOptions_(std::move(engineOptions)),
      now_([] { return QDateTime::currentDateTime(); }) {
  // Taken from the initial state, so that the first notify() signals only what has changed since
  // construction.
  announced_ = announced();
  // Without a meter to ask, the kind is unknown.
  if (!networkKind_) networkKind_ = []() -> QCoro::Task<QString> { co_return QStringLiteral("other"); };
  engineFactory_ = [this](std::chrono::milliseconds duration) {
    return SpeedTestEngine::create(duration, engineOptions_);
  };
}

// Latency fills the first 10 percent, download the next 45 and upload the last 45. Halfway through
// the upload this gives 0.55 + 0.45 * 0.5 = 0.775.
double SpeedTestController::overall() const {
  switch (phase_) {
    case TestPhase::Latency:
      return 0.1 * progress_;
    case TestPhase::Download:
      return 0.1 + 0.45 * progress_;
    case TestPhase::Upload:
      return 0.55 + 0.45 * progress_;
    case TestPhase::Done:
      return 1;
    case TestPhase::Idle:
    case TestPhase::Failed:
      return 0;
  }
  return 0;
}

// Leaves phase_ and network_ alone, and smoothed_ too, which start() clears before each transfer
// phase.
void SpeedTestController::reset() {
  current_ = 0;
  progress_ = 0;
  ping_.reset();
  jitter_.reset();
  download_.reset();
  upload_.reset();
  serverColo_.reset();
  error_.reset();
  lastResult_.reset();
  downSamples_.clear();
  upSamples_.clear();
}

// An exponential average: the first value after a reset passes unchanged, and later ones count for
// 40 percent. 100 followed by 50 gives 60 + 20 = 80.
double SpeedTestController::smooth(double x) {
  const double next = smoothed_ ? 0.6 * *smoothed_ + 0.4 * x : x;
  smoothed_ = next;
  return next;
}

QString SpeedTestController::messageFor(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const NetError& e) {
    return e.isNetworkKind() ? kUnreachableMessage : kGenericMessage;
  } catch (...) {
    return kGenericMessage;
  }
}

namespace {
// A log line's detail: a network failure's kind before its words.
QString failureText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const NetError& e) {
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(NetError::kindName(e.kind())), e.message());
  } catch (...) {
    return errorText(error);
  }
}
}  // namespace

void SpeedTestController::startTest(int seconds) { runDetached(start(seconds)); }

void SpeedTestController::requestStart(int seconds, bool warnOnMobile) {
  // deciding_ stays set from the lookup until the question is answered, so a second request in
  // that time is dropped.
  if (deciding_ || busy()) return;
  runDetached(decide(seconds, warnOnMobile));
}

QCoro::Task<> SpeedTestController::decide(int seconds, bool warnOnMobile) {
  if (!warnOnMobile) {
    QCoro::Task<> running = start(seconds);
    co_await running;
    co_return;
  }
  // The controller may be destroyed while the lookup is awaited. The guard lives in the
  // coroutine's frame and can still be asked afterwards, before any member is touched.
  QPointer<SpeedTestController> guard(this);
  deciding_ = true;
  notify();
  QString kind;
  try {
    QCoro::Task<QString> asking = networkKind_();
    kind = co_await asking;
  } catch (...) {
    // No test without knowing: the failed lookup goes to the log as an uncaught error.
    if (guard) {
      deciding_ = false;
      notify();
    }
    throw;
  }
  if (!guard) co_return;
  if (kind != QLatin1String("mobile")) {
    deciding_ = false;
    notify();
    // Handing over the kind spares start() a second lookup.
    QCoro::Task<> running = start(seconds, kind);
    co_await running;
    co_return;
  }
  askedSeconds_ = seconds;
  asking_ = true;
  // With nobody listening no answer could come, and deciding_ would block every later request; the
  // question is then answered with no.
  if (isSignalConnected(QMetaMethod::fromSignal(&SpeedTestController::mobileQuestion))) {
    Q_EMIT mobileQuestion();
  } else {
    answerMobileQuestion(false);
  }
}

void SpeedTestController::answerMobileQuestion(bool run) {
  // Only the first answer to a question counts; late or repeated ones find asking_ cleared.
  if (!asking_) return;
  asking_ = false;
  deciding_ = false;
  notify();
  if (run) runDetached(start(askedSeconds_, QStringLiteral("mobile")));
}

QCoro::Task<void> SpeedTestController::start(int seconds, std::optional<QString> knownKind) {
  if (starting_ || isRunningPhase(phase_)) co_return;
  QPointer<SpeedTestController> guard(this);
  reset();
  cancelRequested_ = false;  // a cancel belongs to the start it interrupted

  // Set before the first wait, so that another start() during the lookup returns at the top.
  starting_ = true;
  notify();
  QString kind = knownKind.value_or(QString());
  if (!knownKind) {
    try {
      QCoro::Task<QString> asking = networkKind_();
      kind = co_await asking;
    } catch (...) {
      if (guard) {
        starting_ = false;
        cancelRequested_ = false;
        notify();
      }
      throw;
    }
  }
  if (!guard) co_return;
  starting_ = false;
  network_ = kind.isEmpty() ? QStringLiteral("other") : kind;
  // The cancel came during the lookup, before there was an engine to stop; the run ends here
  // without creating one.
  if (cancelRequested_) {
    cancelRequested_ = false;
    notify();
    co_return;
  }
  if (network_ == QLatin1String("none")) {
    phase_ = TestPhase::Failed;
    error_ = kOfflineMessage;
    notify();
    co_return;
  }

  auto engine = engineFactory_(std::chrono::seconds(seconds));
  engine_ = engine;
  AppLog::instance().i(QStringLiteral("Speed test start: %1, %2s per direction").arg(network_).arg(seconds));
  // The order matters: guard is tested before it is followed to engine_. The last comparison
  // catches a run that has been replaced by a newer one.
  auto stale = [guard, engine] { return !guard || engine->cancelled() || guard->engine_ != engine; };
  // A run that went stale hands its engine back (or, with the controller gone, just stops it)
  // and ends there.
  auto leftStale = [this, guard, engine, stale] {
    if (!stale()) return false;
    if (guard)
      endRun(engine);
    else
      engine->cancel();
    return true;
  };
  // A transfer phase's ticks: its progress, and the smoothed speed joins the phase's samples
  // once `settled` of the phase has passed.
  auto transferTicks = [this, stale](QList<double>& samples, double settled) {
    return SpeedTestEngine::TransferProgress([this, stale, &samples, settled](double mbps, double fraction) {
      if (stale()) return;
      progress_ = fraction;
      // Ticks before the settled point move the progress only. With settled at 0.08, a tick at
      // 0.05 adds no sample and does not touch the smoothing, so the first speed kept is the
      // average's starting value.
      if (fraction >= settled) {
        current_ = smooth(mbps);
        samples.append(current_);
      }
      notify();
    });
  };

  try {
    phase_ = TestPhase::Latency;
    notify();
    // Callbacks and tasks are named before they are awaited: g++ 12 mishandles temporaries
    // inside a co_await expression.
    SpeedTestEngine::LatencyProgress onSample = [this, stale, engine](double fraction, double sample) {
      if (stale()) return;
      progress_ = fraction;
      ping_ = sample;
      serverColo_ = engine->colo();
      notify();
    };
    QCoro::Task<LatencyResult> latencyTask = engine->measureLatency(std::move(onSample));
    const LatencyResult latency = co_await latencyTask;
    if (leftStale()) co_return;
    ping_ = latency.ping;
    jitter_ = latency.jitter;
    phase_ = TestPhase::Download;
    progress_ = 0;
    notify();
    // The download's average must start from its own first tick, not from what an earlier run left
    // behind.
    smoothed_.reset();

    SpeedTestEngine::TransferProgress onDownTick = transferTicks(downSamples_, 0);
    QCoro::Task<double> downTask = engine->measureDownload(std::move(onDownTick));
    const double down = co_await downTask;
    if (leftStale()) co_return;
    download_ = down;
    phase_ = TestPhase::Upload;
    smoothed_.reset();
    current_ = 0;
    progress_ = 0;
    notify();

    // The first moments of an upload mostly fill buffers; they would show a false peak.
    SpeedTestEngine::TransferProgress onUpTick = transferTicks(upSamples_, 0.08);
    QCoro::Task<double> upTask = engine->measureUpload(std::move(onUpTick));
    const double up = co_await upTask;
    if (leftStale()) co_return;
    upload_ = up;
    current_ = 0;
    AppLog::instance().i(
        QStringLiteral("Speed test done: ping %1 ms, jitter %2 ms, down %3 Mbps, up %4 Mbps, server %5")
            .arg(QString::number(*ping_, 'f', 1), QString::number(jitter_.value_or(0), 'f', 1),
                 QString::number(down, 'f', 2), QString::number(up, 'f', 2),
                 engine->colo().value_or(QStringLiteral("null"))));
    serverColo_ = engine->colo();

    SpeedTestResult result(now_(), down, up, *ping_, jitter_.value_or(0), network_,
                           engine->city() ? engine->city() : engine->colo(), engine->ip(), engine->bytesUsed());
    QCoro::Task<SpeedTestResult> saving = history_->add(result);
    SpeedTestResult stored = co_await saving;
    // Saving is one more wait, so the same dangers are checked again, but in two steps: without a
    // controller the engine is just stopped, and no member may be touched.
    if (!guard) {
      engine->cancel();
      co_return;
    }
    lastResult_ = stored;
    // Cancelled or replaced during the save: the result is stored already, but phase_ now belongs
    // to whoever changed it.
    if (engine_ != engine) {
      endRun(engine);
      co_return;
    }
    phase_ = TestPhase::Done;
    notify();
  } catch (...) {
    const auto error = std::current_exception();
    // A cancelled run may end in an exception too; it must not show as Failed over the state that
    // cancel() or a newer run has set.
    if (leftStale()) co_return;
    phase_ = TestPhase::Failed;
    current_ = 0;
    error_ = messageFor(error);
    AppLog::instance().e(QStringLiteral("Speed test failed"), failureText(error));
    notify();
  }
  endRun(engine);
}

SpeedTestController::Announced SpeedTestController::announced() const {
  return {phase_,       busy(),     deciding_, network_, error_,    current_, progress_,   overall(),
          downSamples_, upSamples_, ping_,     jitter_,  download_, upload_,  serverColo_, lastResult_};
}

void SpeedTestController::notify() {
  // was refers to announced_ itself, so all three comparisons must be done before the move below
  // overwrites it. The copy is stored before the signals go out, so a slot that leads back into
  // notify() compares against the newest state.
  Announced now = announced();
  const Announced& was = announced_;
  const bool phase = now.phase != was.phase || now.busy != was.busy || now.deciding != was.deciding ||
                     now.network != was.network || now.error != was.error;
  const bool progress = now.current != was.current || now.progress != was.progress || now.overall != was.overall ||
                        now.downSamples != was.downSamples || now.upSamples != was.upSamples;
  const bool results = now.ping != was.ping || now.jitter != was.jitter || now.download != was.download ||
                       now.upload != was.upload || now.serverColo != was.serverColo || now.lastResult != was.lastResult;
  announced_ = std::move(now);
  if (phase) Q_EMIT phaseChanged();
  if (progress) Q_EMIT progressChanged();
  if (results) Q_EMIT resultsChanged();
}

void SpeedTestController::endRun(const std::shared_ptr<SpeedTestEngine>& engine) {
  engine->cancel();
  // A stale run may end after a newer one has begun; the comparison keeps it from dropping the
  // newer run's engine.
  if (engine_ == engine) engine_.reset();
}

void SpeedTestController::cancel() {
  // During the lookup there is no engine yet, so the wish is noted for start() to find when it
  // resumes.
  if (starting_ && !engine_) cancelRequested_ = true;
  if (engine_) {
    engine_->cancel();
    // Letting go of the engine is what makes the waiting run stale; it notices at its next check
    // and ends by itself.
    engine_.reset();
  }
  phase_ = TestPhase::Idle;
  current_ = 0;
  notify();
}

// Stops the engine like cancel(), but leaves phase_ as it is and sends no signals.
void SpeedTestController::dispose() {
  if (engine_) {
    engine_->cancel();
    engine_.reset();
  }
}

}  // namespace vlm::app
