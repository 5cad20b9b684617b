#pragma once
// Runs one speed test at a time and holds everything the test page shows about it.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "data/speed_test_result.h"
#include "features/history/history_controller.h"
#include "features/speedtest/speed_test_engine.h"
#include "features/speedtest/test_phase.h"

namespace vlm::app {

class SpeedTestController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("SpeedTestController is created by the app")
  // Three notify signals, one per kind of news, so that a binding wakes only for its own
  // data: where the run is, the live figures of the phase running, and the measured results.
  Q_PROPERTY(vlm::app::speedtest::TestPhase phase READ phase NOTIFY phaseChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY phaseChanged)
  // Between a start request and the run (or no run): the network lookup and the mobile question.
  Q_PROPERTY(bool deciding READ deciding NOTIFY phaseChanged)
  Q_PROPERTY(QString network READ network NOTIFY phaseChanged)
  // The values below that may be missing stay QVariant: QML has no optional, and undefined is
  // how a page reads "not measured yet" (a double would read 0, a real figure).
  Q_PROPERTY(QVariant error READ errorValue NOTIFY phaseChanged)
  Q_PROPERTY(double current READ current NOTIFY progressChanged)
  Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
  // Also follows the phase.
  Q_PROPERTY(double overall READ overall NOTIFY progressChanged)
  Q_PROPERTY(QList<double> downSamples READ downSamples NOTIFY progressChanged)
  Q_PROPERTY(QList<double> upSamples READ upSamples NOTIFY progressChanged)
  Q_PROPERTY(QVariant ping READ pingValue NOTIFY resultsChanged)
  Q_PROPERTY(QVariant jitter READ jitterValue NOTIFY resultsChanged)
  Q_PROPERTY(QVariant download READ downloadValue NOTIFY resultsChanged)
  Q_PROPERTY(QVariant upload READ uploadValue NOTIFY resultsChanged)
  Q_PROPERTY(QVariant serverColo READ serverColoValue NOTIFY resultsChanged)
  Q_PROPERTY(QVariant lastResult READ lastResultValue NOTIFY resultsChanged)

 public:
  // The network kind word of the meter ("wifi", "ethernet", "mobile", "vpn", "other", "none").
  using NetworkKindQuery = std::function<QCoro::Task<QString>()>;
  using EngineFactory = std::function<std::shared_ptr<SpeedTestEngine>(std::chrono::milliseconds duration)>;

  static const QString kOfflineMessage;
  static const QString kUnreachableMessage;
  static const QString kGenericMessage;

  // `networkKind` defaults to "other" (no meter to ask); `engineOptions` to the public service.
  SpeedTestController(HistoryController* history, NetworkKindQuery networkKind = {},
                      SpeedTestEngineOptions engineOptions = {}, QObject* parent = nullptr);
  // The wall clock that dates a saved result (default: the system's).
  void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }
  // Tests may make the engines themselves (for lengths below a second).
  void setEngineFactory(EngineFactory factory) { engineFactory_ = std::move(factory); }
  // Runs one test of that many seconds per direction; completes when the run has ended. A known
  // network kind spares the lookup.
  QCoro::Task<void> start(int seconds, std::optional<QString> knownKind = std::nullopt);
  Q_INVOKABLE void startTest(int seconds);  // not awaited
  // The page's one way to begin a test (GO, "Try again", "Test again", the shell's Ctrl+R):
  // nothing while a test runs or a start is being decided. With `warnOnMobile` and a mobile
  // link it first asks (mobileQuestion) and runs only on a yes (answerMobileQuestion); the
  // network is looked up once for both.
  Q_INVOKABLE void requestStart(int seconds, bool warnOnMobile);
  Q_INVOKABLE void answerMobileQuestion(bool run);
  Q_INVOKABLE void cancel();
  void dispose();

  TestPhase phase() const { return phase_; }
  bool busy() const { return starting_ || isRunningPhase(phase_); }
  bool deciding() const { return deciding_; }
  double current() const { return current_; }
  double progress() const { return progress_; }
  double overall() const;
  std::optional<double> ping() const { return ping_; }
  std::optional<double> jitter() const { return jitter_; }
  std::optional<double> download() const { return download_; }
  std::optional<double> upload() const { return upload_; }
  QList<double> downSamples() const { return downSamples_; }
  QList<double> upSamples() const { return upSamples_; }
  QString network() const { return network_; }
  std::optional<QString> serverColo() const { return serverColo_; }
  std::optional<QString> error() const { return error_; }
  std::optional<SpeedTestResult> lastResult() const { return lastResult_; }
  SpeedTestEngine* engine() const { return engine_.get(); }

  // The message the page shows for a failure of a run.
  static QString messageFor(std::exception_ptr error);

 Q_SIGNALS:
  // A start waits for the user's word on using mobile data: answer with answerMobileQuestion.
  // Without a listener the answer is no.
  void mobileQuestion();
  void phaseChanged();
  void progressChanged();
  void resultsChanged();

 private:
  void reset();
  QCoro::Task<> decide(int seconds, bool warnOnMobile);
  // Emits the signal of each group whose values differ from what was last announced.
  void notify();
  double smooth(double x);
  void endRun(const std::shared_ptr<SpeedTestEngine>& engine);
  static QVariant opt(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }
  QVariant pingValue() const { return opt(ping_); }
  QVariant jitterValue() const { return opt(jitter_); }
  QVariant downloadValue() const { return opt(download_); }
  QVariant uploadValue() const { return opt(upload_); }
  QVariant serverColoValue() const { return serverColo_ ? QVariant(*serverColo_) : QVariant(); }
  QVariant errorValue() const { return error_ ? QVariant(*error_) : QVariant(); }
  QVariant lastResultValue() const { return lastResult_ ? QVariant::fromValue(*lastResult_) : QVariant(); }

  HistoryController* history_;
  NetworkKindQuery networkKind_;
  SpeedTestEngineOptions engineOptions_;
  EngineFactory engineFactory_;
  std::shared_ptr<SpeedTestEngine> engine_;
  TestPhase phase_ = TestPhase::Idle;
  double current_ = 0;
  double progress_ = 0;
  std::optional<double> ping_;
  std::optional<double> jitter_;
  std::optional<double> download_;
  std::optional<double> upload_;
  QList<double> downSamples_;
  QList<double> upSamples_;
  QString network_ = QStringLiteral("other");
  std::optional<QString> serverColo_;
  std::optional<QString> error_;
  std::optional<SpeedTestResult> lastResult_;
  std::optional<double> smoothed_;
  bool starting_ = false;
  bool deciding_ = false;
  bool asking_ = false;  // mobileQuestion is out
  int askedSeconds_ = 0;
  bool cancelRequested_ = false;
  std::function<QDateTime()> now_;

  struct Announced {
    TestPhase phase = TestPhase::Idle;
    bool busy = false;
    bool deciding = false;
    QString network;
    std::optional<QString> error;
    double current = 0, progress = 0, overall = 0;
    QList<double> downSamples, upSamples;
    std::optional<double> ping, jitter, download, upload;
    std::optional<QString> serverColo;
    std::optional<SpeedTestResult> lastResult;
  };
  Announced announced() const;
  Announced announced_;
};

}  // namespace vlm::app
