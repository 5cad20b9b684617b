#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <optional>

#include "channel/method_channel.h"
#include "view/view_controller.h"

using namespace vlm;

namespace {

bool spinUntil(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

struct ViewFixture : ::testing::Test {
  std::unique_ptr<ViewController> view;
  std::unique_ptr<MethodChannel> channel;
  std::vector<std::string> events;
  bool exitAnswer = false;

  void SetUp() override {
    ViewOptions options;
    options.dataDirectory = VIEW_TEST_APP_DIR;
    options.entryArguments = {"--hidden", "ünïcode"};
    std::string error;
    view = ViewController::create(options, &error);
    ASSERT_TRUE(view) << error;
    channel = std::make_unique<MethodChannel>(view->messenger(), "test");
    channel->setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
      events.push_back(call.method);
      if (call.method == "exitRequested")
        result.success(exitAnswer);
      else
        result.success();
    });
  }
  // The app's entry point runs on the turn after the controller is made.
  void waitForApp() {
    bool started = false;
    channel->invokeMethod("arguments", {}, [&](MethodResponse r) { started = r.ok(); });
    ASSERT_TRUE(spinUntil([&] { return started; }));
  }
  void TearDown() override {
    channel.reset();
    view.reset();
  }
  QQuickWindow* window() { return static_cast<QQuickWindow*>(view->nativeWindow()); }
};

}  // namespace

TEST_F(ViewFixture, WindowIsMadeAsAskedAndTheAppGetsItsArguments) {
  ASSERT_NE(window(), nullptr);
  EXPECT_EQ(window()->title(), "Velmora");
  EXPECT_EQ(window()->size(), QSize(1120, 760));
  EXPECT_EQ(window()->minimumSize(), QSize(400, 640));

  std::optional<MethodResponse> args;
  channel->invokeMethod("arguments", {}, [&](MethodResponse r) { args = std::move(r); });
  ASSERT_TRUE(spinUntil([&] { return args.has_value(); }));
  EXPECT_EQ(args->result, EncodableValue(EncodableList{"--hidden", "ünïcode"}));
}

// Fonts added before the root is in (the app's own) have no text to update; once it is in, the
// window must follow font changes again, or its text would keep the faces it was laid out with.
TEST_F(ViewFixture, TheWindowFollowsFontChangesOnceTheRootIsIn) {
  const auto stopFollowing = [this] {
    return QObject::disconnect(qGuiApp, &QGuiApplication::fontDatabaseChanged, window(), nullptr);
  };
  EXPECT_FALSE(stopFollowing()) << "followed before the app's root was in";
  waitForApp();
  EXPECT_TRUE(stopFollowing()) << "not following once the root is in";
}

TEST_F(ViewFixture, FirstFrameCallbacksRunOnceInOrderWhileHidden) {
  int hostCalls = 0;
  view->runAfterFirstFrame([&] {
    ++hostCalls;
    events.push_back("host");
  });
  ASSERT_TRUE(spinUntil([&] { return hostCalls == 1 && events.size() >= 2; }));
  // Callbacks run in the order they were added: the host added its own before the app's
  // entry point ran (the app starts on the turn after the controller is made).
  EXPECT_EQ(events, (std::vector<std::string>{"host", "appFirstFrame"}));
  EXPECT_EQ(hostCalls, 1);
  EXPECT_FALSE(window()->isVisible());

  // A callback added after the first frame still runs, on a later turn.
  bool late = false;
  view->runAfterFirstFrame([&] { late = true; });
  EXPECT_FALSE(late);
  ASSERT_TRUE(spinUntil([&] { return late; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(hostCalls, 1);
}

TEST_F(ViewFixture, CloseIsOfferedToTheAppFirstAndTheAppMayCancel) {
  bool hostAsked = false, closed = false;
  view->setCloseHandler([&] {
    hostAsked = true;
    return true;
  });
  view->setClosedHandler([&] { closed = true; });
  waitForApp();
  window()->show();

  exitAnswer = false;
  window()->close();
  ASSERT_TRUE(spinUntil([&] { return std::count(events.begin(), events.end(), "exitRequested") == 1; }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(hostAsked) << "a cancelled exit never reaches the host";
  EXPECT_TRUE(window()->isVisible());

  exitAnswer = true;
  window()->close();
  ASSERT_TRUE(spinUntil([&] { return closed; }));
  EXPECT_TRUE(hostAsked);
  EXPECT_EQ(std::count(events.begin(), events.end(), "exitRequested"), 2);
  EXPECT_FALSE(window()->isVisible());
}

TEST_F(ViewFixture, TheHostMayTurnAnAllowedCloseIntoAHide) {
  bool closed = false;
  view->setCloseHandler([&] {
    window()->hide();
    return false;
  });
  view->setClosedHandler([&] { closed = true; });
  waitForApp();
  window()->show();
  exitAnswer = true;
  window()->close();
  ASSERT_TRUE(spinUntil([&] { return !window()->isVisible(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(std::count(events.begin(), events.end(), "exitRequested"), 1);
  EXPECT_FALSE(closed);
}

// The library is loaded beside the window's making, on a helper thread; the app itself still
// starts on the UI thread, where its objects must live.
TEST_F(ViewFixture, TheAppEntryPointRunsOnTheUiThread) {
  waitForApp();
  std::optional<bool> onUiThread;
  channel->invokeMethod("entryOnUiThread", {}, [&](MethodResponse r) {
    if (auto v = r.result.get<bool>()) onUiThread = *v;
  });
  ASSERT_TRUE(spinUntil([&] { return onUiThread.has_value(); }));
  EXPECT_TRUE(*onUiThread);
}

TEST(ViewController, MissingAppLibraryFails) {
  ViewOptions options;
  options.dataDirectory = "/nonexistent-folder";
  std::string error;
  EXPECT_EQ(ViewController::create(options, &error), nullptr);
  EXPECT_NE(error.find("app.so"), std::string::npos) << error;
}
