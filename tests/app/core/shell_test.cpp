// The navigation shell: its three layouts, keyboard shortcuts, pages built on first
// selection, attention dots, and the boot sequence after the first frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QCoroTimer>
#include <QTest>

#include "app.h"
#include "app_runtime.h"
#include "coro_test.h"
#include "shell_support.h"
#include "../features/key_walk.h"

using namespace vlm::app;

namespace {

// Runs the real app runtime against a fake engine context and a real window. The callbacks handed
// to runAfterFirstFrame pile up in context.afterFirstFrame and the fixture calls none of them, so
// the boot sequence stays pending in each test.
class ShellTest : public ::testing::Test {
 protected:
  // The order matters: root() has nothing to search until showRoot() has succeeded, and the window
  // is shown with the root already in it. A failed ASSERT here ends SetUp and makes gtest skip the
  // test body, so tests may use `shell` without a null check.
  void SetUp() override {
    runtime = std::make_unique<AppRuntime>(&context);
    runtime->initUiBinding();
    ASSERT_TRUE(runtime->showRoot());
    context.quickWindow.show();
    shell = runtime->root()->findChild<QQuickItem*>("home-shell");
    ASSERT_NE(shell, nullptr);
    settle();
  }
  void TearDown() override { runtime.reset(); }

  // Handles pending events without waiting for time to pass, so a running animation or a later
  // timer is still unfinished afterwards. It goes five rounds because handling one event can post
  // others. Deferred deletions are sent by hand, since processEvents() called outside an event
  // loop leaves them queued; without that, find() could still meet items of a layout already
  // replaced.
  void settle() {
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  void resize(int w, int h) {
    context.quickWindow.resize(w, h);
    settle();
  }
  // Returns the first match, or null when no such object exists. The tests read null as "not
  // built", which is a stronger statement than "hidden".
  QObject* find(const char* name) const { return vlm::testing::findNamed(runtime->root(), name); }
  int current() const { return shell->property("currentIndex").toInt(); }
  // Sends both events straight to the window, which passes them to whichever item has focus; the
  // result therefore depends on where focus was left. sendEvent() is synchronous and takes no
  // ownership, so events on the stack are fine.
  void key(Qt::Key k, Qt::KeyboardModifiers mods) {
    QKeyEvent press(QEvent::KeyPress, k, mods);
    QKeyEvent release(QEvent::KeyRelease, k, mods);
    QCoreApplication::sendEvent(&context.quickWindow, &press);
    QCoreApplication::sendEvent(&context.quickWindow, &release);
    settle();
  }

  // Declared before `runtime`, which keeps its address: members are destroyed in reverse order, so
  // the context outlives the runtime even if TearDown did not reset it.
  vlm::testing::FakeAppContext context;
  std::unique_ptr<AppRuntime> runtime;
  // Belongs to the root's object tree, so it must not be used once `runtime` has been reset.
  QQuickItem* shell = nullptr;
};

TEST_F(ShellTest, TheRootIsReadyAndTheBootWaitsForTheFirstFrame) {
  EXPECT_TRUE(context.rootReady);
  EXPECT_EQ(context.quickWindow.title(), "Velmora");
  EXPECT_EQ(context.afterFirstFrame.size(), 1u) << "the boot sequence is scheduled, not run";
}

TEST_F(ShellTest, LayoutFollowsTheWindowSizeAndKeepsTheSelectedPage) {
  // The pairs sit on both sides of each limit. The sidebar needs at least 900 of width and 540 of
  // height: 900x540 has it, while 900x539 and 899x800 get the rail. Below 600 of width the bottom
  // bar takes over, so 600 still gives the rail and 599 does not.
  struct Case {
    int w, h;
    const char* shown;
  } cases[] = {{1120, 760, "sidebar"}, {900, 540, "sidebar"},  {900, 539, "nav-rail"},   {1200, 500, "nav-rail"},
               {899, 800, "nav-rail"}, {600, 800, "nav-rail"}, {599, 800, "bottom-nav"}, {420, 760, "bottom-nav"}};
  // A page other than the initial 0, so that a layout which reset the index while being rebuilt
  // would be noticed.
  shell->setProperty("currentIndex", 3);
  for (const auto& c : cases) {
    resize(c.w, c.h);
    for (const char* name : {"sidebar", "nav-rail", "bottom-nav"}) {
      // Checks all three names for each size: the one expected must exist and the other two must
      // be gone from the tree, not just invisible.
      EXPECT_EQ(find(name) != nullptr, std::string(name) == c.shown) << c.w << "x" << c.h << " " << name;
    }
    EXPECT_EQ(current(), 3) << "a layout change keeps the page";
  }
}

TEST_F(ShellTest, SidebarAndRailCarryTheirKeys) {
  resize(1120, 760);
  for (const char* k :
       {"nav-Live", "nav-Test", "nav-Usage", "nav-History", "nav-Settings", "sidebar-live", "sidebar-network"}) {
    EXPECT_NE(find(k), nullptr) << k;
  }
  // 800 is under the sidebar's 900, so this is the rail. It uses the same nav- names as the
  // sidebar but has no live panel, which makes sidebar-live a way to tell the two apart.
  resize(800, 760);
  EXPECT_NE(find("nav-Live"), nullptr);
  EXPECT_EQ(find("sidebar-live"), nullptr);
}

TEST_F(ShellTest, RailLogoOnlyWhenTheWindowIsTallEnough) {
  resize(800, 760);
  auto* logo = qobject_cast<QQuickItem*>(find("rail-logo"));
  ASSERT_NE(logo, nullptr);
  EXPECT_TRUE(logo->isVisible());
  // Only the height changes, so the rail stays and the pointer fetched above is still good: the
  // logo is hidden, not destroyed.
  resize(800, 559);
  EXPECT_FALSE(logo->isVisible());
}

TEST_F(ShellTest, CtrlDigitsSelectPagesAndShiftedOnesDoNothing) {
  for (int i = 0; i < 5; ++i) {
    // Qt's digit key codes are consecutive, so Key_1 + i is the digit i + 1 and selects index i;
    // Ctrl+3, for example, gives page 2.
    key(Qt::Key(Qt::Key_1 + i), Qt::ControlModifier);
    EXPECT_EQ(current(), i);
  }
  // The loop ended on page 4, so arriving at 1 proves the key worked. The three refused
  // combinations that follow all aim at page 2, and staying on 1 shows that each was ignored.
  key(Qt::Key_2, Qt::MetaModifier);
  EXPECT_EQ(current(), 1) << "the Windows key works like Ctrl";
  key(Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(current(), 1);
  key(Qt::Key_3, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(current(), 1);
  key(Qt::Key_3, Qt::NoModifier);
  EXPECT_EQ(current(), 1);
  key(Qt::Key_4, Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_EQ(current(), 3) << "keypad digits count the same";
}

TEST_F(ShellTest, CtrlRSelectsTheTestPage) {
  key(Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(current(), 1);
  // Goes back to page 0 first; from page 1, an ignored Ctrl+Shift+R could not be told from one
  // that worked.
  key(Qt::Key_1, Qt::ControlModifier);
  key(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(current(), 0);
}

// After the first frame the pages not yet visited are made one by one in the background; they
// stay hidden and still until selected, and a visit shows the page so made.
TEST_F(ShellTest, PagesAreMadeAheadHiddenAndStillAndAVisitShowsThePageMadeAhead) {
  // The settings page keeps a name of its own.
  const char* pages[] = {"page-Test", "page-Usage", "page-History", "settings-page"};
  ASSERT_TRUE(vlm::testing::spinUntil(
      [&] {
        for (const char* p : pages)
          if (!find(p)) return false;
        return true;
      },
      20000))
      << "every page is made after the first frame";
  // Starts at 1 because page 0 is the selected one, whose holder must be the one with its tickers
  // running.
  for (int i = 1; i < 5; ++i) {
    auto* holder = qobject_cast<QQuickItem*>(find(("page-holder-" + std::to_string(i)).c_str()));
    ASSERT_NE(holder, nullptr);
    EXPECT_FALSE(holder->isVisible()) << i << ": only the selected page is painted";
    EXPECT_FALSE(holder->property("tickersEnabled").toBool()) << i << ": and only it animates";
  }
  EXPECT_TRUE(find("page-holder-0")->property("tickersEnabled").toBool());
  // Keeps the address, not just the name: a page destroyed and built again would also be found by
  // name, but would be a different object.
  QObject* usage = find("page-Usage");
  key(Qt::Key_3, Qt::ControlModifier);
  EXPECT_EQ(find("page-Usage"), usage) << "the visit shows the page made ahead";
  EXPECT_TRUE(qobject_cast<QQuickItem*>(find("page-holder-2"))->isVisible());
  key(Qt::Key_1, Qt::ControlModifier);
  EXPECT_EQ(find("page-Usage"), usage) << "a visited page stays alive";
}

// A program started hidden draws no frame: it makes no page ahead either.
TEST(ShellHiddenTest, NoPageIsMadeAheadBeforeTheFirstFrame) {
  // Built by hand instead of with the fixture, whose SetUp shows the window. Here show() is never
  // called, so no frame is drawn.
  vlm::testing::FakeAppContext context;
  auto runtime = std::make_unique<AppRuntime>(&context);
  runtime->initUiBinding();
  ASSERT_TRUE(runtime->showRoot());
  // Gives background work a full second to appear. The selected page, page-Live, must exist all
  // the same, as it comes with the root.
  vlm::testing::settleFor(1000);
  EXPECT_NE(vlm::testing::findNamed(runtime->root(), "page-Live"), nullptr);
  for (const char* p : {"page-Test", "page-Usage", "page-History", "settings-page"})
    EXPECT_EQ(vlm::testing::findNamed(runtime->root(), p), nullptr) << p;
}

// A page selected before it has been made ahead is made at once, whatever is under way.
TEST_F(ShellTest, APageSelectedBeforeItWasMadeAheadIsThereAtOnce) {
  for (int i = 0; i < 5; ++i) {
    key(Qt::Key(Qt::Key_1 + i), Qt::ControlModifier);
    auto* holder = qobject_cast<QQuickItem*>(find(("page-holder-" + std::to_string(i)).c_str()));
    ASSERT_NE(holder, nullptr);
    EXPECT_FALSE(holder->childItems().isEmpty()) << i;
    // EXPECT_FALSE above does not stop the test, and first() must not be called on an empty list,
    // hence the second check.
    auto* loader = holder->childItems().isEmpty() ? nullptr : holder->childItems().first();
    ASSERT_NE(loader, nullptr);
    // A Loader's item is null until its component has been created. key() handles events but waits
    // for no time, so a page still loading in the background would fail here.
    EXPECT_NE(loader->property("item").value<QObject*>(), nullptr) << i << ": the page exists right after the key";
  }
}

TEST_F(ShellTest, SwitchingFadesInAndSlidesUp) {
  auto* stack = qobject_cast<QQuickItem*>(find("page-stack"));
  ASSERT_NE(stack, nullptr);
  EXPECT_DOUBLE_EQ(stack->property("t").toDouble(), 1.0);
  key(Qt::Key_3, Qt::ControlModifier);
  // Read right after the key: settle() lets no time pass on purpose, so the transition is caught
  // before it gets back to 1.0.
  const double t = stack->property("t").toDouble();
  EXPECT_LT(t, 1.0) << "the new page starts faded";
  EXPECT_LT(stack->opacity(), 1.0);
  EXPECT_TRUE(vlm::testing::spinUntil([&] { return stack->property("t").toDouble() == 1.0; }, 20000));
}

// ---- Boot sequence ------------------------------------------------------------------------

struct BootLog {
  QStringList steps;
  bool meterOn = true;
  bool onScreen = true;
  BootHooks hooks() {
    BootHooks h;
    h.checkUpdateIfDue = [this]() -> QCoro::Task<> {
      steps << "check:start";
      // Longer than the 5 ms of startMeter, so the check is still under way when the other steps
      // are done, and "check:end" comes last only if the sequence waits for it.
      co_await QCoro::sleepFor(std::chrono::milliseconds(30));
      steps << "check:end";
    };
    h.syncNative = [this]() -> QCoro::Task<> {
      steps << "sync";
      co_return;
    };
    h.meterEnabled = [this] { return meterOn; };
    h.startMeter = [this]() -> QCoro::Task<bool> {
      steps << "start";
      co_await QCoro::sleepFor(std::chrono::milliseconds(5));
      co_return false;  // not started: the usage is refreshed all the same
    };
    h.refreshUsage = [this]() -> QCoro::Task<> {
      steps << "refresh";
      co_return;
    };
    h.setOnboarded = [this] { steps << "onboarded"; };
    h.notificationStep = [this]() -> QCoro::Task<> {
      steps << "notify";
      co_return;
    };
    h.shellOnScreen = [this] { return onScreen; };
    return h;
  }
};

TEST(BootSequenceTest, MeterOnRunsEveryStepAndAwaitsTheUpdateCheckLast) {
  BootLog log;
  auto busy = std::make_shared<bool>(false);
  vlm::testing::run(bootMeter(log.hooks(), busy));
  EXPECT_EQ(log.steps.first(), "check:start");
  EXPECT_EQ(log.steps.last(), "check:end");
  // One order that satisfies these checks: check:start, sync, start, onboarded, notify, refresh,
  // refresh, check:end. "start" is logged before its hook sleeps, so it marks the beginning of the
  // start, not its end.
  const auto at = [&](const char* s) { return log.steps.indexOf(s); };
  EXPECT_LT(at("sync"), at("start"));
  EXPECT_LT(at("start"), at("onboarded")) << "onboarded is written without waiting for the start";
  EXPECT_LT(at("onboarded"), at("notify"));
  EXPECT_EQ(log.steps.count("refresh"), 2) << "after the notification step and after the start";
  EXPECT_FALSE(*busy);
}

TEST(BootSequenceTest, MeterOffSendsTheConfigurationOnly) {
  BootLog log;
  log.meterOn = false;
  vlm::testing::run(bootMeter(log.hooks(), std::make_shared<bool>(false)));
  // Compares the whole list, so a start, onboarded, notify or refresh step would fail it as well.
  EXPECT_EQ(log.steps, (QStringList{"check:start", "sync", "check:end"}));
}

TEST(BootSequenceTest, NotificationStepDoesNotOverlapAndNeedsTheShellOnScreen) {
  BootLog log;
  // Set by the test to play the part of a step already running. Both refused runs must leave the
  // log empty, and the last run must clear the flag when it finishes, or later steps would be
  // blocked.
  bool busy = true;
  vlm::testing::run(ensureNotifications(log.hooks(), busy));
  EXPECT_TRUE(log.steps.isEmpty()) << "a step under way blocks a second one";
  busy = false;
  log.onScreen = false;
  vlm::testing::run(ensureNotifications(log.hooks(), busy));
  EXPECT_TRUE(log.steps.isEmpty());
  log.onScreen = true;
  vlm::testing::run(ensureNotifications(log.hooks(), busy));
  EXPECT_EQ(log.steps, (QStringList{"notify", "refresh"}));
  EXPECT_FALSE(busy);
}

}  // namespace

TEST_F(ShellTest, TheToastLivesInThePopupLayerAboveDialogs) {
  // A dialog blurs and dims everything under the popup layer; a message about what the dialog
  // did must not be under it.
  auto* toast = qobject_cast<QQuickItem*>(vlm::testing::findNamed(context.quickWindow.contentItem(), "toast"));
  ASSERT_NE(toast, nullptr);
  ASSERT_NE(toast->parentItem(), nullptr);
  // Compared by class name because QQuickOverlay is declared only in Qt's private headers. The
  // overlay hangs from the window's content item, beside the root, which is why the search starts
  // there and not with find().
  EXPECT_STREQ(toast->parentItem()->metaObject()->className(), "QQuickOverlay");
  EXPECT_FALSE(shell->isAncestorOf(toast));
}

TEST_F(ShellTest, EveryPagesTitleIsAHeadingAndEachPageIsWalkedWithTab) {
  const char* titles[] = {"Live Meter", "Speed Test", "Data Usage", "History", "Settings"};
  for (int i = 0; i < 5; ++i) {
    key(Qt::Key(Qt::Key_1 + i), Qt::ControlModifier);
    auto* holder = qobject_cast<QQuickItem*>(find(("page-holder-" + std::to_string(i)).c_str()));
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(vlm::testing::spinUntil([&] { return !holder->childItems().isEmpty(); }, 20000)) << i;
    vlm::testing::settleFor(300);
    EXPECT_EQ(vlm::testing::accessibleHeadings(holder), QStringList{QString::fromUtf8(titles[i])})
        << "page " << i << " has its title, and only it, as a heading";
    // The cycle holds the navigation and the page's own controls, each stop once.
    int inPage = 0;
    // Walks at most 150 stops and calls back with the focused item, which is counted when it lies
    // inside this page's holder. A result shorter than 150 therefore means the walk closed its
    // circle instead of running into the limit.
    const QStringList stops = vlm::testing::tabCycle(
        context.quickWindow, 150, [&](QQuickItem* focused) { inPage += holder->isAncestorOf(focused) ? 1 : 0; });
    std::printf("Tab order with page %d (%s) shown: %s\n", i, titles[i], qPrintable(stops.join(QStringLiteral(" > "))));
    EXPECT_TRUE(stops.contains(QStringLiteral("nav-") + QStringLiteral("Live"))) << i;
    // (The history page is empty here: its empty state holds no control.)
    if (i != 3) {
      EXPECT_GE(inPage, 1) << "page " << i << " has a stop of its own";
    }
    EXPECT_LT(stops.size(), 150) << "page " << i << ": Tab comes back to the first stop";
    // The walk leaves focus on some control; handing it back to the shell lets the next round's
    // Ctrl+digit start from there.
    shell->forceActiveFocus();
  }
}
