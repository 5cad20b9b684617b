// The engine's Qt view inside the Win32 main window (the build with Qt for Windows).
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include "view_host.h"

namespace vlm::win32 {

namespace {

// The shared controller hands out its QQuickWindow; the host needs its native window. The
// main window is wrapped as a foreign QWindow so that Qt itself parents, shows and sizes the
// view: a window re-parented behind Qt's back is never shown through Qt and never drawn.
class QtViewForHost : public ViewController {
 public:
  explicit QtViewForHost(std::unique_ptr<ViewController> inner) : inner_(std::move(inner)) {
    quick_ = static_cast<QWindow*>(inner_->nativeWindow());
    native_ = reinterpret_cast<HWND>(quick_->winId());
  }
  ~QtViewForHost() override {
    // The view goes first (it is the foreign window's child), then the wrapper; the main
    // window itself is the host's.
    inner_.reset();
    delete host_;
  }
  BinaryMessenger& messenger() override { return inner_->messenger(); }
  void runAfterFirstFrame(std::function<void()> callback) override { inner_->runAfterFirstFrame(std::move(callback)); }
  void setCloseHandler(std::function<bool()> handler) override { inner_->setCloseHandler(std::move(handler)); }
  void setClosedHandler(std::function<void()> handler) override { inner_->setClosedHandler(std::move(handler)); }
  void reloadSystemFonts() override { inner_->reloadSystemFonts(); }
  void updateSystemSettings(const SystemSettings& settings) override { inner_->updateSystemSettings(settings); }
  void forceRedraw() override { inner_->forceRedraw(); }
  void* nativeWindow() override { return native_; }
  bool requestExit(std::function<void(bool exit)> decide) override { return inner_->requestExit(std::move(decide)); }

  void embedIn(HWND parent) {
    if (!quick_ || host_) return;
    host_ = QWindow::fromWinId(reinterpret_cast<WId>(parent));
    quick_->setParent(host_);
    native_ = reinterpret_cast<HWND>(quick_->winId());
  }

  // Shown only while the main window is: a view shown inside a hidden window would wait for a
  // first frame that is never presented.
  void followMainWindow(bool shown) {
    if (quick_ && quick_->isVisible() != shown) quick_->setVisible(shown);
  }

 private:
  std::unique_ptr<ViewController> inner_;
  QPointer<QWindow> quick_;
  QWindow* host_ = nullptr;
  HWND native_ = nullptr;
};

}  // namespace

std::unique_ptr<ViewController> CreateViewController(const ViewOptions& options, std::string* error) {
  // Qt's application object lives as long as the host's main thread.
  if (!QGuiApplication::instance()) {
    static int argc = 1;
    static char name[] = "Velmora";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
  }
  auto inner = ViewController::create(options, error);
  if (!inner || !inner->nativeWindow()) return nullptr;
  return std::make_unique<QtViewForHost>(std::move(inner));
}

void ReleaseViewToolkit() {
  // The app's last file writes run on Qt's shared thread pool, and the application object
  // waits for that pool as it goes: after this the process may end without the libraries'
  // own teardown.
  delete QGuiApplication::instance();
}

void EmbedView(ViewController& view, HWND parent) { static_cast<QtViewForHost&>(view).embedIn(parent); }

std::optional<LRESULT> OfferMessageToView(ViewController& view, HWND, UINT message, WPARAM wParam, LPARAM) {
  // Qt's own window procedure serves the embedded view. The main window's close goes to the
  // app through requestExit (HostWindow's CloseRouter); the rest is the host's.
  if (message == WM_SHOWWINDOW) static_cast<QtViewForHost&>(view).followMainWindow(wParam != 0);
  return std::nullopt;
}

}  // namespace vlm::win32
