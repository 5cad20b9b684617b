// The velmora program on Linux: owns the process, the window (through the engine's view
// controller) and the desktop channel.
#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QQuickWindow>
#include <QOpenGLContext>
#include <QScreen>
#include <QSocketNotifier>
#include <malloc.h>

#include <QTimer>
#include <csignal>
#include <cstdio>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>

#include "common/host_args.h"
#include "linux/app_icon_image.h"
#include "linux/desktop_integration.h"
#include "linux/single_instance.h"
#include "linux/system_settings.h"
#include "view/view_controller.h"

namespace {

int signalPipe[2] = {-1, -1};

// How long the app may take to answer "aboutToQuit" before a terminated process ends.
constexpr int kAboutToQuitWaitMs = 1000;
// How long after the window hides (or a hidden start) memory is given back.
constexpr int kTrimAfterHiddenMs = 10000;

void onTerminate(int) {
  char c = 1;
  [[maybe_unused]] auto n = ::write(signalPipe[1], &c, 1);
}

void trace(const char* what) {
  if (qEnvironmentVariableIntValue("VELMORA_TRACE") != 0) std::fprintf(stderr, "host: %s\n", what);
}

// The signals that end the program in order.
sigset_t terminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

// Until the handler is in, a termination signal waits rather than ending the program by the
// default action; the threads started meanwhile keep them blocked, so they reach the main thread.
void holdTerminationSignals() {
  const sigset_t set = terminationSignals();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// Also when the program was started with them blocked: a signal that waited arrives now.
void releaseTerminationSignals() {
  const sigset_t set = terminationSignals();
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// SIGTERM, SIGINT and SIGHUP (a closed terminal or an ended session) end the event loop from
// the loop itself, so shut-down runs normally: the app hears "aboutToQuit" first and gets a
// moment to save; a second signal ends at once.
void watchTerminationSignals(QObject* parent, std::function<void()> onFirst) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, parent);
  auto received = std::make_shared<int>(0);
  QObject::connect(notifier, &QSocketNotifier::activated, parent, [received, onFirst] {
    char c;
    [[maybe_unused]] auto n = ::read(signalPipe[0], &c, 1);
    if ((*received)++ == 0 && onFirst)
      onFirst();
    else
      QCoreApplication::quit();
  });
  struct sigaction sa {};
  sa.sa_handler = onTerminate;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
}

// The render loop's check of the GL driver, made along with the window, loads the whole driver
// (with the software one, LLVM: about 45 MB, a few hundred ms) on the main thread before the
// app has started. A hidden start draws nothing until its first show and leaves the driver out
// until then; a shown start loads it on a thread of its own while the app builds its page
// (GlDriverWarmUp). On today's drivers the check only turns threaded rendering off for
// nouveau, which the kernel tells without GL. Qt reads the switch once, when the window is
// made: true when it was set here, to be taken away after that.
bool skipTheGlDriverCheck() {
  if (qEnvironmentVariableIsSet("QT_OPENGL_NO_SANITY_CHECK")) return false;
  if (::access("/sys/module/nouveau", F_OK) == 0) return false;
  return qputenv("QT_OPENGL_NO_SANITY_CHECK", "1");
}

// Loads and sets up the GL driver with a context that is made and let go on a thread of its
// own, so that the render thread finds the driver ready at the first show. Started once the
// app library is in: started earlier, it holds the dynamic loader's lock while that loads.
class GlDriverWarmUp {
 public:
  void start() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL) return;
    thread_ = std::thread([] {
      QOpenGLContext context;
      context.create();
    });
  }
  ~GlDriverWarmUp() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

void placeWindow(QQuickWindow* window) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const auto r =
      vlm::host::centreInWorkArea({area.x(), area.y(), area.width(), area.height()}, window->width(), window->height());
  window->setGeometry(r.left, r.top, r.width, r.height);
}

}  // namespace

int main(int argc, char** argv) {
  // The allocator's default of up to eight arenas per core keeps freed memory in each thread's
  // own arena; the program's threads do little allocating, so two are plenty.
  ::mallopt(M_ARENA_MAX, 2);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  // --help, --version and an unknown argument are answered here, without a display.
  const vlm::host::CommandLineRequest request = vlm::host::readCommandLine(arguments);
  if (request.kind != vlm::host::CommandLineRequest::Kind::Start) {
    std::fputs(request.text.c_str(), request.kind == vlm::host::CommandLineRequest::Kind::Print ? stdout : stderr);
    return request.exitCode;
  }
  const bool startHidden = request.hidden;

  // One copy per user session. A later copy asks the running one to show its window (not
  // with --hidden: then it changes nothing) and ends; it needs no display for that.
  vlm::host::SingleInstance instance;
  if (instance.role() == vlm::host::SingleInstance::Role::Unguarded) {
    // Two copies would count the same traffic into the same files.
    std::fprintf(stderr, "velmora: cannot make sure that no other copy is running (%s); not starting\n",
                 instance.problem().c_str());
    return 1;
  }
  if (instance.role() == vlm::host::SingleInstance::Role::Secondary) {
    if (!startHidden) {
      const bool delivered = instance.requestActivation();
      trace(delivered ? "activation sent" : "activation not delivered");
      if (!delivered)
        std::fprintf(stderr, "velmora: already running, but it did not answer the request to show its window\n");
    } else {
      trace("already running");
    }
    return 0;
  }

  holdTerminationSignals();
  QApplication::setApplicationName("Velmora");
  QApplication::setOrganizationName("Corvane");
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(vlm::host::AppIcon());

  vlm::ViewOptions options;
  options.width = vlm::host::kWindowWidth;
  options.height = vlm::host::kWindowHeight;
  options.minWidth = vlm::host::kMinWindowWidth;
  options.minHeight = vlm::host::kMinWindowHeight;
  options.title = vlm::host::kWindowTitle;
  options.dataDirectory = QDir(QCoreApplication::applicationDirPath()).filePath("data").toStdString();
  options.entryArguments = arguments;

  const bool checkSkipped = skipTheGlDriverCheck();
  GlDriverWarmUp warmUp;
  std::string error;
  auto view = vlm::ViewController::create(options, &error);
  // Programs started from here (a browser, say) check their driver as usual.
  if (checkSkipped) qunsetenv("QT_OPENGL_NO_SANITY_CHECK");
  if (!view) {
    std::fprintf(stderr, "velmora: %s\n", error.c_str());
    return 1;
  }
  if (checkSkipped && !startHidden) warmUp.start();
  auto* window = static_cast<QQuickWindow*>(view->nativeWindow());
  // Read before the app shows its root, so that a dark desktop's first frame is dark.
  auto systemSettings = std::make_unique<vlm::host::SystemSettingsWatcher>(QDBusConnection::sessionBus());
  systemSettings->follow(*view);

  auto desktop = std::make_unique<vlm::host::DesktopIntegration>(view->messenger(), window);
  watchTerminationSignals(
      &app, [&desktop] { desktop->notifyAboutToQuitThen([] { QCoreApplication::quit(); }, kAboutToQuitWaitMs); });
  releaseTerminationSignals();
  QObject::connect(&instance, &vlm::host::SingleInstance::activationRequested, &app, [&desktop] {
    trace("activation received");
    desktop->showMainWindow();
  });
  if (!instance.listen())
    std::fprintf(stderr, "velmora: later copies cannot ask this one to show its window: %s\n",
                 instance.activationProblem().c_str());

  // Developer override (tools/screenshot): an exact window size, "WxH".
  const QStringList forced = qEnvironmentVariable("VELMORA_WINDOW_SIZE").split('x');
  if (forced.size() == 2 && forced[0].toInt() > 0 && forced[1].toInt() > 0) {
    window->setMinimumSize(QSize(1, 1));
    window->resize(forced[0].toInt(), forced[1].toInt());
  }
  placeWindow(window);
  view->setCloseHandler([&desktop] { return desktop->closeRequested(); });
  view->setClosedHandler([] { QCoreApplication::quit(); });
  view->runAfterFirstFrame([window, startHidden] {
    if (!startHidden) window->show();
  });
  // A hidden program gives back what it no longer uses: the scene graph's caches and the
  // memory freed since start-up (the allocator keeps it otherwise), once start-up has settled.
  auto* trim = new QTimer(&app);
  trim->setSingleShot(true);
  trim->setInterval(kTrimAfterHiddenMs);
  QObject::connect(trim, &QTimer::timeout, &app, [window] {
    if (window->isVisible()) return;
    window->releaseResources();
    ::malloc_trim(0);
  });
  QObject::connect(window, &QWindow::visibleChanged, trim, [trim](bool visible) {
    if (!visible) trim->start();
  });
  if (startHidden) trim->start();

  const int rc = app.exec();
  desktop.reset();
  systemSettings.reset();
  view.reset();
  return rc;
}
