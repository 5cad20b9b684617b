// The engine's Qt view inside the Win32 main window (the build with Qt for Windows).
#include <QGuiApplication>
#include <QWindow>

#include "view_host.h"

namespace vlm::win32 {

namespace {

// The shared controller hands out its QQuickWindow; the host needs its native window.
class QtViewForHost : public ViewController {
 public:
  explicit QtViewForHost(std::unique_ptr<ViewController> inner) : inner_(std::move(inner)) {
    auto* window = static_cast<QWindow*>(inner_->nativeWindow());
    native_ = reinterpret_cast<HWND>(window->winId());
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

 private:
  std::unique_ptr<ViewController> inner_;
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

std::optional<LRESULT> OfferMessageToView(ViewController&, HWND, UINT, WPARAM, LPARAM) {
  // Qt's own window procedure serves the embedded view. The main window's close goes to the
  // app through requestExit (HostWindow's CloseRouter); the rest is the host's.
  return std::nullopt;
}

}  // namespace vlm::win32
