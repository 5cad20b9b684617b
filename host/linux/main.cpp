// The velmora program on Linux: owns the process, the window (through the engine's view
// controller) and the desktop channel.
#include <QApplication>
#include <QDir>
#include <QQuickWindow>
#include <QScreen>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "channel/method_channel.h"
#include "common/host_args.h"
#include "view/view_controller.h"

namespace {

int signalPipe[2] = {-1, -1};

void onTerminate(int) {
  char c = 1;
  [[maybe_unused]] auto n = ::write(signalPipe[1], &c, 1);
}

// SIGTERM and SIGINT end the event loop from the loop itself, so shut-down runs normally.
void watchTerminationSignals(QObject* parent) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, parent, [] {
    char c;
    [[maybe_unused]] auto n = ::read(signalPipe[0], &c, 1);
    QCoreApplication::quit();
  });
  struct sigaction sa {};
  sa.sa_handler = onTerminate;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

void placeWindow(QQuickWindow* window) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const auto r = vlm::host::centreInWorkArea({area.x(), area.y(), area.width(), area.height()},
                                             window->width(), window->height());
  window->setGeometry(r.left, r.top, r.width, r.height);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  const bool startHidden = vlm::host::hasHiddenSwitch(arguments);

  QApplication::setApplicationName("Velmora");
  QApplication::setOrganizationName("Corvane");
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  watchTerminationSignals(&app);

  vlm::ViewOptions options;
  options.width = vlm::host::kWindowWidth;
  options.height = vlm::host::kWindowHeight;
  options.minWidth = vlm::host::kMinWindowWidth;
  options.minHeight = vlm::host::kMinWindowHeight;
  options.title = vlm::host::kWindowTitle;
  options.dataDirectory = QDir(QCoreApplication::applicationDirPath()).filePath("data").toStdString();
  options.entryArguments = arguments;

  std::string error;
  auto view = vlm::ViewController::create(options, &error);
  if (!view) {
    std::fprintf(stderr, "velmora: %s\n", error.c_str());
    return 1;
  }
  auto* window = static_cast<QQuickWindow*>(view->nativeWindow());

  vlm::MethodChannel desktop(view->messenger(), vlm::host::kDesktopChannel);
  desktop.setMethodCallHandler([](const vlm::MethodCall&, vlm::MethodResult result) { result.notImplemented(); });

  // Developer override (tools/screenshot): an exact window size, "WxH".
  const QStringList forced = qEnvironmentVariable("VELMORA_WINDOW_SIZE").split('x');
  if (forced.size() == 2 && forced[0].toInt() > 0 && forced[1].toInt() > 0) {
    window->setMinimumSize(QSize(1, 1));
    window->resize(forced[0].toInt(), forced[1].toInt());
  }
  placeWindow(window);
  view->setClosedHandler([] { QCoreApplication::quit(); });
  view->runAfterFirstFrame([window, startHidden] {
    if (!startHidden) window->show();
  });

  const int rc = app.exec();
  desktop.setMethodCallHandler({});
  view.reset();
  return rc;
}
