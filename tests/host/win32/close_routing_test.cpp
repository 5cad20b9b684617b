// The main window's close goes to the app's exit-request hook first, through the same routing
// the Qt build uses; the host's own rule (hide to the tray, or close) applies after a "yes".
#include <gtest/gtest.h>

#include "win32_test_support.h"

using namespace vlm;
using namespace vlm::win32;
using namespace vlm::win32::testing;

namespace {

class CloseRouting : public HostFixture {
 protected:
  // Records each request and keeps its answer function for the test to call.
  void InstallExitHook() {
    view->setExitRequestHandler([this](std::function<void(bool)> decide) {
      ++requests;
      pending = std::move(decide);
    });
  }
  int requests = 0;
  std::function<void(bool)> pending;
};

}  // namespace

TEST_F(CloseRouting, CloseWaitsForTheAppsAnswer) {
  InstallExitHook();
  Call("showWindow");
  HWND handle = main();
  SendMessageW(handle, WM_CLOSE, 0, 0);
  SendMessageW(handle, WM_CLOSE, 0, 0);  // a second request while the app is still saving
  EXPECT_EQ(requests, 1);
  ASSERT_TRUE(pending);
  EXPECT_TRUE(IsWindow(handle));

  // "No": the window stays, and the next close asks again.
  std::exchange(pending, nullptr)(false);
  PumpFor(100);
  EXPECT_TRUE(IsWindow(handle));
  SendMessageW(handle, WM_CLOSE, 0, 0);
  EXPECT_EQ(requests, 2);

  // "Yes": the window closes.
  std::exchange(pending, nullptr)(true);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(handle); }, 2000));
}

TEST_F(CloseRouting, AYesStillHidesToTheTrayAndTheNextCloseAsksAgain) {
  InstallExitHook();
  Call("showWindow");
  Call("setCloseToTray", Map({{"enabled", EncodableValue(true)}}));
  SendMessageW(main(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(pending);
  std::exchange(pending, nullptr)(true);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(main()); }, 2000));
  EXPECT_TRUE(IsWindow(main()));
  Call("showWindow");
  SendMessageW(main(), WM_CLOSE, 0, 0);
  EXPECT_EQ(requests, 2);
}

TEST_F(CloseRouting, QuitFromTheAppIsAskedOnceAndEndsTheWindow) {
  InstallExitHook();
  HWND handle = main();
  bool answered = false;
  app->invokeMethod("quit", EncodableValue(), [&](MethodResponse) { answered = true; });
  ASSERT_TRUE(PumpUntil([&] { return requests == 1; }, 2000));
  EXPECT_TRUE(answered);
  EXPECT_TRUE(IsWindow(handle));
  std::exchange(pending, nullptr)(true);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(handle); }, 2000));
}
