// The Qt build of the view controller: a QQuickWindow, the app library loaded beside the
// program, and the messenger pair whose tasks run on Qt's event loop.
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLibrary>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "view/app_context.h"
#include "view/loop_poster.h"
#include "view/view_controller.h"
#include "view/window_settings.h"

namespace vlm {
namespace {

bool traceOn() {
  static const bool on = qEnvironmentVariableIntValue("VELMORA_TRACE") != 0;
  return on;
}

void trace(const char* what) {
  if (traceOn()) std::fprintf(stderr, "engine: %s\n", what);
}

// The scene graph packs small pictures (icons, shadows) into one texture shared by the window,
// sized by default from the window's size: 2048 x 1024 pixels, 8 MB held from the first small
// picture on (four times that at twice the pixel density), for a handful of icons and shadows.
// A picture that finds no room gets a texture of its own. Set before the library's loader and
// the render thread start (the environment is not safe to change while another thread reads
// it); a value set from outside is kept.
void limitTextureAtlas() {
  for (const char* name : {"QSG_ATLAS_WIDTH", "QSG_ATLAS_HEIGHT"})
    if (!qEnvironmentVariableIsSet(name)) qputenv(name, QByteArray::number(kTextureAtlasSide));
}

class QtViewController;

class CloseFilter : public QObject {
 public:
  explicit CloseFilter(QtViewController* owner) : owner_(owner) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QtViewController* owner_;
};

class QtViewController final : public ViewController {
 public:
  QtViewController(const ViewOptions& options)
      : options_(options),
        messengers_([this](std::function<void()> task) { poster_.post(std::move(task)); }),
        filter_(this),
        appSide_(this) {}

  ~QtViewController() override {
    if (shutdownHandler_) {
      auto handler = std::move(shutdownHandler_);
      handler();
    }
    if (window_) {
      window_->removeEventFilter(&filter_);
      delete window_.data();
    }
    // The library stays loaded: objects it made may still be queued for deletion.
  }

  bool init(std::string* error) {
    // Loading the app library (mapping, relocating its dependencies) and making the window
    // (the render loop probes the GL driver) are both long and independent: the library
    // loads on a helper thread meanwhile. Its static initialisers only register resources
    // and QML types, which take their own locks.
    const QString path = QDir(QString::fromStdString(options_.dataDirectory)).filePath(kAppLibraryName);
    library_.setFileName(path);
    library_.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    limitTextureAtlas();
    std::thread loader([this] { libraryLoaded_ = library_.load(); });

    window_ = new QQuickWindow();
    applyWindowSettings(*window_);
    window_->setTitle(QString::fromStdString(options_.title));
    window_->resize(options_.width, options_.height);
    window_->setMinimumSize(QSize(options_.minWidth, options_.minHeight));
    window_->setColor(Qt::black);
    window_->installEventFilter(&filter_);
    // The app adds its fonts before it makes its root, and the window marks its text stale on
    // every such change: its first frame would drop the font caches and lay every text out a
    // second time. There is no text to update before the root is in: the window follows the
    // font database again from then on.
    followingFonts_ = !QObject::disconnect(qGuiApp, &QGuiApplication::fontDatabaseChanged, window_, nullptr);
    QObject::connect(window_, &QWindow::visibleChanged, [this](bool visible) {
      visible_ = visible;
      trace(visible ? "window shown" : "window hidden");
    });
    // "first frame" below is when the app's start-up may go on; this one is what a user sees:
    // the first frame with the root in it swapped to a shown window. Emitted on the render
    // thread, so it only reads flags.
    if (traceOn()) {
      QObject::connect(
          window_, &QQuickWindow::frameSwapped, window_,
          [this] {
            if (rootReady_ && visible_ && !onScreenTraced_.exchange(true)) trace("first frame on screen");
          },
          Qt::DirectConnection);
    }

    loader.join();
    if (!libraryLoaded_) {
      if (error) *error = "cannot load " + path.toStdString() + ": " + library_.errorString().toStdString();
      return false;
    }
    auto entry = reinterpret_cast<AppEntryPoint>(library_.resolve(kAppEntryPointName));
    if (!entry) {
      if (error) *error = "no entry point in " + path.toStdString();
      return false;
    }
    trace("app loaded");
    // Run the app on the next turn, once the host has opened its channels.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, entry, alive = QPointer<QQuickWindow>(window_)] {
          if (!alive) return;
          int rc = entry(&appSide_);
          if (rc != 0) std::fprintf(stderr, "engine: app entry point returned %d\n", rc);
        },
        Qt::QueuedConnection);
    return true;
  }

  // ViewController
  BinaryMessenger& messenger() override { return messengers_.host(); }
  void runAfterFirstFrame(std::function<void()> callback) override { addFrameCallback(std::move(callback)); }
  void setCloseHandler(std::function<bool()> handler) override { closeHandler_ = std::move(handler); }
  void setClosedHandler(std::function<void()> handler) override { closedHandler_ = std::move(handler); }
  void reloadSystemFonts() override {
    QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::ApplicationFontChange));
    if (fontsHandler_) fontsHandler_();
  }
  void updateSystemSettings(const SystemSettings& settings) override {
    const bool changed = !(settings == systemSettings_);
    systemSettings_ = settings;
    if (changed && systemSettingsHandler_) systemSettingsHandler_(settings);
  }
  void forceRedraw() override {
    if (window_) window_->update();
  }
  void* nativeWindow() override { return window_.data(); }
  bool requestExit(std::function<void(bool exit)> decide) override {
    if (!exitHandler_) return false;
    exitHandler_(std::move(decide));
    return true;
  }

  // What the app sees, through AppSide.
  BinaryMessenger& appMessenger() { return messengers_.app(); }
  QQuickWindow* quickWindow() { return window_.data(); }
  const ViewOptions& options() const { return options_; }
  void setRootReady() {
    if (rootReady_) return;
    rootReady_ = true;
    if (!followingFonts_ && window_)
      followingFonts_ =
          QObject::connect(qGuiApp, SIGNAL(fontDatabaseChanged()), window_, SLOT(handleFontDatabaseChanged()));
    trace("root ready");
    if (window_ && window_->isVisible()) {
      auto conn = std::make_shared<QMetaObject::Connection>();
      *conn = QObject::connect(
          window_, &QQuickWindow::frameSwapped, window_,
          [this, conn] {
            QObject::disconnect(*conn);
            firstFrameDrawn("first frame (drawn)");
          },
          Qt::QueuedConnection);
      window_->update();
    } else {
      // Nothing is presented while hidden: the root being in place stands for the first frame.
      QMetaObject::invokeMethod(
          window_, [this] { firstFrameDrawn("first frame (window hidden, root in place)"); }, Qt::QueuedConnection);
    }
  }
  void setPageReady(const std::string& name) {
    if (!window_) return;
    const int serial = ++pageSerial_;
    pageName_ = name;
    // The first frame synchronised after this call shows the page; one swapped before that
    // (the render thread may be finishing one now) does not.
    auto synced = std::make_shared<std::atomic<bool>>(false);
    auto syncConn = std::make_shared<QMetaObject::Connection>();
    auto swapConn = std::make_shared<QMetaObject::Connection>();
    *syncConn = QObject::connect(
        window_, &QQuickWindow::afterSynchronizing, window_,
        [synced, syncConn] {
          QObject::disconnect(*syncConn);
          synced->store(true);
        },
        Qt::DirectConnection);
    *swapConn = QObject::connect(
        window_, &QQuickWindow::frameSwapped, window_,
        [this, synced, swapConn, serial] {
          if (!synced->load()) return;
          QObject::disconnect(*swapConn);
          QMetaObject::invokeMethod(
              window_, [this, serial] { pageDrawn(serial); }, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    window_->update();
  }
  void runAppAfterFirstFrame(std::function<void()> callback) { addFrameCallback(std::move(callback)); }
  void setExitRequestHandler(AppContext::ExitRequestHandler handler) { exitHandler_ = std::move(handler); }
  void setFontsChangedHandler(std::function<void()> handler) { fontsHandler_ = std::move(handler); }
  void setShutdownHandler(std::function<void()> handler) { shutdownHandler_ = std::move(handler); }
  const SystemSettings& systemSettings() const { return systemSettings_; }
  void setSystemSettingsHandler(std::function<void(const SystemSettings&)> handler) {
    systemSettingsHandler_ = std::move(handler);
  }

  // Returns true when the close event may proceed now.
  bool onCloseRequested() {
    if (closeApproved_) return true;
    if (exitPending_) return false;
    if (!exitHandler_) return hostDecides();
    exitPending_ = true;
    QPointer<QQuickWindow> alive(window_);
    exitHandler_([this, alive](bool exit) {
      if (!alive) return;
      exitPending_ = false;
      if (exit && hostDecides()) alive->close();
    });
    return false;
  }

  void onClosed() {
    trace("window closed");
    if (closedHandler_) {
      auto handler = closedHandler_;
      handler();
    }
  }

 private:
  bool hostDecides() {
    if (closeHandler_ && !closeHandler_()) return false;
    closeApproved_ = true;
    return true;
  }

  void addFrameCallback(std::function<void()> callback) {
    if (firstFrameDone_) {
      QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(callback), Qt::QueuedConnection);
      return;
    }
    frameCallbacks_.push_back(std::move(callback));
  }

  void firstFrameDrawn(const char* what) {
    if (firstFrameDone_) return;
    firstFrameDone_ = true;
    trace(what);
    auto callbacks = std::move(frameCallbacks_);
    for (auto& cb : callbacks) cb();
  }

  void pageDrawn(int serial) {
    if (serial != pageSerial_) return;  // another page came in meanwhile
    if (traceOn()) std::fprintf(stderr, "engine: first frame of page %s\n", pageName_.c_str());
    scheduleScreenshot();
  }

  // Developer hook for tools/screenshot: grab the window a delay after the shown page's first
  // frame, then quit. A page that comes in meanwhile (keys sent to the window) starts the
  // delay again.
  void scheduleScreenshot() {
    const QString out = qEnvironmentVariable("VELMORA_SCREENSHOT");
    if (out.isEmpty()) return;
    const int delay = qEnvironmentVariableIsSet("VELMORA_SCREENSHOT_DELAY_MS")
                          ? qEnvironmentVariableIntValue("VELMORA_SCREENSHOT_DELAY_MS")
                          : 1000;
    screenshotTimer_.reset(new QTimer);
    screenshotTimer_->setSingleShot(true);
    QObject::connect(screenshotTimer_.get(), &QTimer::timeout, window_, [this, out] {
      QImage image = window_->grabWindow();
      bool ok = !image.isNull() && image.save(out, "PNG");
      std::fprintf(stderr, "engine: screenshot %s %dx%d %s\n", ok ? "saved" : "FAILED", image.width(), image.height(),
                   qPrintable(out));
      QCoreApplication::exit(ok ? 0 : 3);
    });
    screenshotTimer_->start(delay);
  }

  ViewOptions options_;
  LoopPoster poster_;  // before the messengers that post to it
  MessengerPair messengers_;
  CloseFilter filter_;
  QPointer<QQuickWindow> window_;
  QLibrary library_;
  bool libraryLoaded_ = false;  // written by the loading thread before it is joined
  std::atomic<bool> rootReady_ = false;
  std::atomic<bool> visible_ = false;
  std::atomic<bool> onScreenTraced_ = false;
  bool firstFrameDone_ = false;
  int pageSerial_ = 0;
  std::string pageName_;
  std::unique_ptr<QTimer> screenshotTimer_;
  bool followingFonts_ = true;
  bool exitPending_ = false;
  bool closeApproved_ = false;
  std::vector<std::function<void()>> frameCallbacks_;
  std::function<bool()> closeHandler_;
  std::function<void()> closedHandler_;
  std::function<void()> fontsHandler_;
  std::function<void()> shutdownHandler_;
  AppContext::ExitRequestHandler exitHandler_;
  SystemSettings systemSettings_;
  std::function<void(const SystemSettings&)> systemSettingsHandler_;

  class AppSide final : public AppContext {
   public:
    explicit AppSide(QtViewController* owner) : owner_(owner) {}
    BinaryMessenger& messenger() override { return owner_->appMessenger(); }
    void* window() override { return owner_->quickWindow(); }
    const std::vector<std::string>& arguments() const override { return owner_->options().entryArguments; }
    const std::string& dataDirectory() const override { return owner_->options().dataDirectory; }
    void setRootReady() override { owner_->setRootReady(); }
    void setPageReady(const std::string& name) override { owner_->setPageReady(name); }
    void runAfterFirstFrame(std::function<void()> callback) override {
      owner_->runAppAfterFirstFrame(std::move(callback));
    }
    void setExitRequestHandler(ExitRequestHandler handler) override {
      owner_->setExitRequestHandler(std::move(handler));
    }
    void setFontsChangedHandler(std::function<void()> handler) override {
      owner_->setFontsChangedHandler(std::move(handler));
    }
    void setShutdownHandler(std::function<void()> handler) override { owner_->setShutdownHandler(std::move(handler)); }
    SystemSettings systemSettings() const override { return owner_->systemSettings(); }
    void setSystemSettingsHandler(std::function<void(const SystemSettings&)> handler) override {
      owner_->setSystemSettingsHandler(std::move(handler));
    }

   private:
    QtViewController* owner_;
  };
  AppSide appSide_;
};

bool CloseFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Close) {
    if (!owner_->onCloseRequested()) {
      event->ignore();
      return true;
    }
    // Let the window close, then tell the host once the event has been handled.
    QMetaObject::invokeMethod(
        watched, [this] { owner_->onClosed(); }, Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace

std::unique_ptr<ViewController> ViewController::create(const ViewOptions& options, std::string* error) {
  if (!QGuiApplication::instance()) {
    if (error) *error = "no application object";
    return nullptr;
  }
  auto controller = std::make_unique<QtViewController>(options);
  if (!controller->init(error)) return nullptr;
  return controller;
}

}  // namespace vlm
