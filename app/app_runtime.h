#pragma once
// The app library's hold on the engine: the context it was started with, the start-up in its
// fixed order, the process-wide stores, the root object and the QML engine that draws into
// the engine's window.
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSizeF>
#include <QUrl>
#include <QCoroTask>
#include <functional>
#include <memory>

#include "core/shutdown.h"
#include "dev_overrides.h"
#include "view/app_context.h"

class QQmlComponent;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace vlm::app {

class VelmoraApp;
class DesktopMeter;
class PreferencesStore;
class JsonHistoryStore;

// The start-up steps, each completed before the next starts. Tests replace them to watch
// the order; the runtime fills them with the real ones.
struct StartupSteps {
  std::function<void()> registerFontLicenses;           // 1
  std::function<void()> initUiBinding;                  // 2
  std::function<void()> requestEdgeToEdge;              // 3 (reply not awaited)
  std::function<QCoro::Task<>()> initLog;               // 4 log init, hooks, first line
  std::function<QCoro::Task<>()> checkPreferencesFile;  // 5
  std::function<QCoro::Task<>()> loadPreferences;       // 6
  std::function<QCoro::Task<>()> initCrashReporting;    // 7
  std::function<QCoro::Task<>()> openHistory;           // 8
  std::function<QCoro::Task<>()> initMeter;             // 9
  std::function<void()> showRoot;                       // 10
};

// Hands the system's settings to the theme, the text scale and the app's motion rule; a
// forced text scale (above 0) holds instead of the system's.
void applySystemSettings(const SystemSettings& settings, double forcedTextScale = 0);

// Runs the steps in order. A failure in a step is not caught: the steps after it do not run.
QCoro::Task<> runStartup(StartupSteps steps);

// Makes the component's root item at `size`, so that what its layout builds by size is built
// once, for that size.
QObject* createSized(QQmlComponent& component, QSizeF size);

// CrashReporting: nothing to do on this platform.
struct CrashReporting {
  static QCoro::Task<> init() { co_return; }
};

class AppRuntime : public QObject {
  Q_OBJECT
 public:
  // Reads the development options (DevOverrides) once, here.
  explicit AppRuntime(AppContext* context);
  ~AppRuntime() override;

  AppContext& context() { return *context_; }
  QQuickWindow* window() const;
  QQmlEngine* qmlEngine() const { return engine_.get(); }
  VelmoraApp* app() const { return app_.get(); }
  QQuickItem* root() const { return root_; }
  // The app's one meter, from start-up step 9 on; the root and the QML engine reach it
  // through channels made here.
  DesktopMeter* meter() const { return meter_.get(); }

  // The real start-up steps of this runtime.
  StartupSteps steps();
  // Runs the whole start-up (not awaited by the entry point).
  void start();
  // Whether start-up reached the root (for tests).
  bool started() const { return rootShown_; }

  // Step 2: the QML engine, the bundled fonts, the window's frame source.
  void initUiBinding();
  // The system's brightness, text size and motion setting from the engine, now and on
  // every change.
  void followSystemSettings();
  // Step 10: creates the root item from the QML module and hands it to the window.
  bool showRoot();
  // The root component's file.
  static QUrl rootUrl();
  // Whether the root's types, loading since step 2, are resolved (for tests).
  bool rootTypesReady() const;

 Q_SIGNALS:
  void rootShown();

 private Q_SLOTS:
  // Tells the engine the page stack's settled page, when there is one.
  void tellSettledPage();

 private:
  AppContext* context_;
  const DevOverrides dev_;
  std::unique_ptr<QQmlEngine> engine_;
  std::unique_ptr<QQmlComponent> rootTypes_;  // the root's types loading, from step 2 to step 10
  std::unique_ptr<VelmoraApp> app_;
  QPointer<QQuickItem> root_;
  QPointer<QObject> pageStack_;
  bool rootShown_ = false;
  std::shared_ptr<JsonHistoryStore> history_;
  std::unique_ptr<PreferencesStore> preferences_;
  std::unique_ptr<DesktopMeter> meter_;
  // Raised when the event loop quits: the loads of start-up give up.
  ShutdownFlag ending_;
};

}  // namespace vlm::app
