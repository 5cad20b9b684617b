// The tray icon on a real X server with a real system tray (trayer): the icon appears, its
// tooltip and menu follow the calls, and clicks made with the X test extension reach the
// host like a user's: a menu choice arrives at the app as "menu". And whether there is a
// tray, followed through the ways an XEmbed tray can come and go.
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QToolTip>
#include <atomic>
#include <optional>
#include <qpa/qplatformnativeinterface.h>
#include <random>
#include <thread>

#include "host_fixture.h"
#include "tray_fake_manager.h"

using namespace vlm;
using namespace vlm::test;

namespace {

// Runs xdotool and keeps our event loop turning meanwhile (the click lands in this process).
bool xdotool(const QStringList& args) {
  QProcess p;
  p.start("xdotool", args);
  if (!p.waitForStarted(5000)) return false;
  spinUntil([&] { return p.state() == QProcess::NotRunning; }, 10000);
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Moves off first: "--sync" waits for a movement, which never comes when the pointer is
// already where it is sent.
bool clickAt(QPoint at, int button) {
  return xdotool({"mousemove", "--sync", "5", "600"}) &&
         xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())}) &&
         xdotool({"click", QString::number(button)});
}

class Trayer {
 public:
  bool start() {
    process_.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "32",
                              "--SetDockType", "true", "--transparent", "false"});
    return process_.waitForStarted(5000);
  }
  // SIGTERM, or SIGKILL when `killed`.
  void stop(bool killed = false) {
    if (process_.state() == QProcess::NotRunning) return;
    killed ? process_.kill() : process_.terminate();
    if (!process_.waitForFinished(3000)) process_.kill();
    process_.waitForFinished(3000);
  }
  ~Trayer() { stop(); }

 private:
  QProcess process_;
};

class TrayOnX : public HostFixture {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs the X server the test runner provides";
    for (const char* tool : {"trayer", "xdotool"})
      if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
    HostFixture::SetUp();
  }

  QSystemTrayIcon* icon() { return desktop->trayIcon(); }
  // In the tray: trayer sits at the top right, and an icon not yet embedded has its own
  // window at the screen's origin. While trayer grows to take the icon, the icon can stand
  // past the screen's right edge for a moment.
  bool iconOnScreen() {
    const QRect g = icon()->geometry();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return g.isValid() && g.width() > 0 && screen.contains(g) && g.right() > screen.width() - 200 && g.top() < 100;
  }
};

}  // namespace

TEST_F(TrayOnX, IconAppearsFollowsTheCallsAndAMenuChoiceReachesTheApp) {
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "a bare X server has no tray";
  EXPECT_EQ(call("trayAvailable").result, EncodableValue(false));
  // Without a tray the host still keeps the state the app asks for.
  call("setTrayText", map({{"tooltip", "Down 5 Mbps"}}));
  call("setTrayMenu", map({{"items", EncodableList{
                                         map({{"id", "usage"}, {"label", "Today: 3 MB"}, {"enabled", false}}),
                                         map({{"separator", true}}),
                                         map({{"id", "open"}, {"label", "Open Velmora"}}),
                                         map({{"id", "quit"}, {"label", "Quit"}}),
                                     }}}));
  call("setTray");
  EXPECT_TRUE(desktop->trayShown());

  // The tray arrives later: the icon the app asked for shows up in it.
  Trayer trayer;
  ASSERT_TRUE(trayer.start());
  ASSERT_TRUE(spinUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 15000))
      << "trayer never took the tray";
  ASSERT_TRUE(spinUntil([&] { return iconOnScreen(); }, 15000)) << "the icon was not embedded";
  QPoint centre = icon()->geometry().center();

  // Hovering shows the tooltip the app set last.
  call("setTrayText", map({{"tooltip", "Down 7 Mbps · Up 1 Mbps"}}));
  // The pointer enters from outside the icon, as a user's would; a hover that raced the
  // embedding is tried again where the icon is then.
  bool tooltip = false;
  for (int attempt = 0; attempt < 4 && !tooltip; ++attempt) {
    ASSERT_TRUE(spinUntil([&] { return iconOnScreen(); }, 5000)) << "the icon left the screen";
    centre = icon()->geometry().center();
    ASSERT_TRUE(xdotool({"mousemove", "--sync", "5", "600"}));
    settle(100);
    ASSERT_TRUE(
        xdotool({"mousemove", "--sync", QString::number(centre.x() + attempt % 2), QString::number(centre.y())}));
    tooltip = spinUntil([] { return QToolTip::isVisible(); }, 8000);
  }
  ASSERT_TRUE(tooltip) << "no tooltip on hover at " << centre.x() << "," << centre.y();
  EXPECT_EQ(QToolTip::text(), QString::fromUtf8("Down 7 Mbps · Up 1 Mbps"));
  QToolTip::hideText();

  // A right click opens the menu the app described.
  ASSERT_TRUE(clickAt(centre, 3));
  QMenu* menu = nullptr;
  ASSERT_TRUE(spinUntil(
      [&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
      },
      5000))
      << "no menu on right click";
  const auto actions = menu->actions();
  ASSERT_EQ(actions.size(), 4);
  EXPECT_FALSE(actions[0]->isEnabled());
  EXPECT_TRUE(actions[1]->isSeparator());
  // Choosing "Quit" with a real click sends "menu" {"id": "quit"}.
  const QPoint quitAt = menu->mapToGlobal(menu->actionGeometry(actions[3]).center());
  ASSERT_TRUE(clickAt(quitAt, 1));
  ASSERT_TRUE(spinUntil([&] { return !take("menu").empty(); }, 20000)) << "the choice did not reach the app";
  EXPECT_EQ(take("menu")[0].arguments, map({{"id", "quit"}}));
  EXPECT_FALSE(window()->isVisible());

  // A left click shows the window.
  ASSERT_TRUE(clickAt(centre, 1));
  ASSERT_TRUE(spinUntil([&] { return window()->isVisible(); }, 20000)) << "left click did not show the window";
  ASSERT_TRUE(spinUntil([&] { return !take("windowShownChanged").empty(); }));

  // The icon leaves the tray on "setTray" false and comes back on true.
  call("setTray", map({{"visible", false}}));
  ASSERT_TRUE(spinUntil([&] { return !icon()->isVisible(); }));
  call("setTray", map({{"visible", true}}));
  ASSERT_TRUE(spinUntil([&] { return iconOnScreen(); }, 10000));
  EXPECT_EQ(take("menu").size(), 1u);
}

namespace {

// One way for an XEmbed tray to come and go, played while the host runs.
class TrayStage {
 public:
  // `lastTold`: what the app was told last, if anything; `answer`: the host's "trayAvailable".
  TrayStage(std::function<std::optional<bool>()> lastTold, std::function<bool()> answer)
      : lastTold_(std::move(lastTold)), answer_(std::move(answer)) {}
  bool toldOfATray() {
    return spinUntil([&] { return lastTold_() == true; }, 15000) && answer_();
  }
  Trayer trayer;
  FakeTrayManager first, second;

 private:
  std::function<std::optional<bool>()> lastTold_;
  std::function<bool()> answer_;
};

// Runs `run` inside the emission of a signal that is known only by name.
class SignalHook : public QObject {
  Q_OBJECT
 public:
  explicit SignalHook(std::function<void()> run) : run_(std::move(run)) {}
 public Q_SLOTS:
  void fire() { run_(); }

 private:
  std::function<void()> run_;
};

struct TrayStory {
  const char* name;
  void (*play)(TrayStage&);
  bool trayAtTheEnd;
};
void PrintTo(const TrayStory& story, std::ostream* out) { *out << story.name; }

// A tray that starts and ends again and again on another thread, as fast as it can, while the
// host handles its events here: it ends between the moments the host learns of it and looks.
void flicker() {
  std::atomic<bool> done = false;
  std::thread tray([&] {
    FakeTrayManager manager;
    std::mt19937 random(7);
    for (int i = 0; i < 100; ++i) {
      const xcb_window_t w = manager.take();
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 1000));
      manager.destroy(w);
    }
    done = true;
  });
  spinUntil([&] { return done.load(); }, 60000);
  tray.join();
}

void trayerComesAndGoes(TrayStage& s, bool killed) {
  ASSERT_TRUE(s.trayer.start());
  ASSERT_TRUE(s.toldOfATray()) << "the app was not told of the tray";
  s.trayer.stop(killed);
}

const TrayStory kStories[] = {
    {"TrayerEnds", [](TrayStage& s) { trayerComesAndGoes(s, false); }, false},
    {"TrayerIsKilled", [](TrayStage& s) { trayerComesAndGoes(s, true); }, false},
    {"ItsWindowIsDestroyed",
     [](TrayStage& s) {
       const xcb_window_t w = s.first.take();
       ASSERT_TRUE(s.toldOfATray());
       s.first.destroy(w);
     },
     false},
    {"ItsClientGoes",
     [](TrayStage& s) {
       s.first.take();
       ASSERT_TRUE(s.toldOfATray());
       s.first.closeConnection();
     },
     false},
    // The first manager keeps its window after losing the selection; the one that replaced it
    // goes.
    {"ASecondManagerTakesOverAndLeaves",
     [](TrayStage& s) {
       s.first.take();
       ASSERT_TRUE(s.toldOfATray());
       const xcb_window_t w = s.second.take();
       settle(200);
       s.second.destroy(w);
     },
     false},
    {"TheFirstManagerLeavesAfterASecondTookOver",
     [](TrayStage& s) {
       const xcb_window_t w = s.first.take();
       ASSERT_TRUE(s.toldOfATray());
       s.second.take();
       settle(200);
       s.first.destroy(w);
     },
     true},
    // Gone right after Qt's tray tracker announced it and was asked for it (as a shown icon
    // asks): before a look at the window can become a watch of it.
    {"GoneAsSoonAsAnnounced",
     [](TrayStage& s) {
       QSystemTrayIcon::isSystemTrayAvailable();
       xcb_window_t w = XCB_WINDOW_NONE;
       bool gone = false;
       SignalHook hook([&] {
         if (w == XCB_WINDOW_NONE || gone) return;
         s.first.destroy(w);
         gone = true;
       });
       QObject::connect(QGuiApplication::platformNativeInterface(), SIGNAL(systemTrayWindowChanged(QScreen*)), &hook,
                        SLOT(fire()));
       w = s.first.take();
       ASSERT_TRUE(spinUntil([&] { return gone; }, 15000)) << "Qt never announced the tray";
     },
     false},
    {"Flickers", [](TrayStage&) { flicker(); }, false},
    {"FlickersThenStays",
     [](TrayStage& s) {
       flicker();
       s.first.take();
     },
     true},
};

class TrayStories : public TrayOnX, public ::testing::WithParamInterface<TrayStory> {
 protected:
  std::optional<bool> lastTold() {
    const auto told = take("trayAvailableChanged");
    if (told.empty()) return std::nullopt;
    return told.back().arguments == map({{"available", true}});
  }
  void TearDown() override {
    // The next story starts without a tray.
    FakeTrayManager look;
    EXPECT_TRUE(spinUntil([&] { return !look.anyTray(); }, 15000)) << "a tray outlived its story";
    TrayOnX::TearDown();
  }
};

}  // namespace

TEST_P(TrayStories, TheAnswerFollowsTheTray) {
  EXPECT_EQ(call("trayAvailable").result, EncodableValue(false)) << "a bare X server has no tray";
  const TrayStory& story = GetParam();
  TrayStage stage([this] { return lastTold(); },
                  [this] { return call("trayAvailable").result == EncodableValue(true); });
  ASSERT_TRUE(stage.first.connected() && stage.second.connected());
  story.play(stage);
  if (HasFatalFailure()) return;
  const bool tray = story.trayAtTheEnd;
  EXPECT_TRUE(spinUntil([&] { return lastTold().value_or(false) == tray; }, 15000))
      << "the app was not told that the tray " << (tray ? "stayed" : "went");
  settle(200);
  EXPECT_EQ(lastTold().value_or(false), tray) << "the answer moved again";
  EXPECT_EQ(call("trayAvailable").result, EncodableValue(tray));
}

INSTANTIATE_TEST_SUITE_P(XembedTray, TrayStories, ::testing::ValuesIn(kStories),
                         [](const ::testing::TestParamInfo<TrayStory>& info) { return std::string(info.param.name); });

int main(int argc, char** argv) {
  // The classic X tray only: a session bus with a status-notifier host would take the icon
  // elsewhere.
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

#include "tray_xvfb_test.moc"
