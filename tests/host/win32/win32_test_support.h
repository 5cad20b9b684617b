#pragma once
// Shared pieces of the Windows host's tests: pumping the message loop until something
// happened, a main window with the test view, the app's end of "vlm/desktop", and a record
// of what reached the shell's notification area.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "channel/method_channel.h"
#include "host_window.h"
#include "test_view_controller.h"

namespace vlm::win32::testing {

// Dispatches messages until `done` is true or the time is up; returns `done()`.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return done();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<long long>(left.count(), 20)),
                              QS_ALLINPUT);
  }
}

// Dispatches whatever arrives during `ms` milliseconds.
inline void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

struct ShellCall {
  DWORD message;
  UINT flags;
  HICON icon;
  std::wstring tip;
  UINT callback;
};

struct HostFixture : public ::testing::Test {
  std::vector<ShellCall> shell;
  bool shellAccepts = true;
  std::unique_ptr<HostWindow> window;
  TestViewController* view = nullptr;
  std::unique_ptr<MethodChannel> app;
  std::vector<MethodCall> received;  // host-to-app calls
  // Unset: what this Windows says (under Wine, not 11); set by a fixture before SetUp.
  std::optional<bool> windows11;
  // Set by a test to pick from the tray menu itself (null: the real menu), and to drive each
  // save dialog once it is about to show.
  TrayMenuTracker trayMenuTracker;
  SaveDialogHook saveDialogHook;

  void SetUp() override {
    NotifyIconFunction notify = [this](DWORD message, NOTIFYICONDATAW* data) {
      shell.push_back({message, data->uFlags, data->hIcon, data->szTip, data->uCallbackMessage});
      return shellAccepts ? TRUE : FALSE;
    };
    TaskbarMeterOptions taskbar;
    taskbar.windows11 = windows11;
    ModalDialogs dialogs;
    dialogs.trackMenu = [this](HMENU menu, HWND owner, POINT at) {
      return trayMenuTracker ? trayMenuTracker(menu, owner, at) : TrackTrayMenu(menu, owner, at);
    };
    dialogs.saveDialogShown = [this](IFileDialog* dialog) {
      if (saveDialogHook) saveDialogHook(dialog);
    };
    window = std::make_unique<HostWindow>(EngineProject{}, /*startHidden=*/true, notify, taskbar, dialogs);
    // Not the program's title: a copy of the program started by another test, running at the
    // same time, must not take this window for the running copy.
    ASSERT_TRUE(window->Create(L"Velmora under test", POINT{10, 10}, SIZE{1120, 760}));
    view = TestViewController::Current();
    ASSERT_NE(view, nullptr);
    app = std::make_unique<MethodChannel>(view->appMessenger(), "vlm/desktop");
    // Closing the main window stops the view and its messenger: the app's end goes with it.
    view->setClosedHandler([this] { app.reset(); });
    app->setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
      received.push_back(call);
      result.success();
    });
    PumpFor(50);  // the first-frame callback and the creation messages
    received.clear();
  }

  void TearDown() override {
    app.reset();
    window.reset();
  }

  HWND main() const { return window->GetHandle(); }
  DesktopIntegration& desktop() const { return *window->desktop(); }

  MethodResponse Call(const std::string& method, const EncodableValue& arguments = {}) {
    MethodResponse response;
    if (!app) {
      ADD_FAILURE() << method << ": the view is gone";
      return response;
    }
    bool done = false;
    app->invokeMethod(method, arguments, [&](MethodResponse r) {
      response = std::move(r);
      done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done; })) << method << " got no answer";
    return response;
  }

  // The host-to-app calls that arrive within a short while.
  std::vector<MethodCall> Drain(int ms = 100) {
    PumpFor(ms);
    std::vector<MethodCall> out;
    out.swap(received);
    return out;
  }

  size_t ShellCount(DWORD message) const {
    size_t n = 0;
    for (const ShellCall& c : shell) n += c.message == message;
    return n;
  }
};

// Closes a dialog shown on this thread as a user pressing Cancel would (for EnumThreadWindows;
// `found` points at a bool set when one was found).
inline BOOL CALLBACK CancelDialog(HWND window, LPARAM found) {
  wchar_t name[32] = {};
  GetClassNameW(window, name, 32);
  if (std::wstring(name) == L"#32770" && IsWindowVisible(window)) {
    PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    *reinterpret_cast<bool*>(found) = true;
  }
  return TRUE;
}

inline EncodableValue Map(std::initializer_list<std::pair<const char*, EncodableValue>> entries) {
  EncodableMap map;
  for (const auto& [key, value] : entries) map[EncodableValue(key)] = value;
  return EncodableValue(std::move(map));
}

inline std::string Describe(const MethodCall& call) {
  std::string out = call.method;
  if (auto map = call.arguments.get<EncodableMap>()) {
    out += " {";
    for (const auto& [k, v] : *map) {
      if (auto key = k.get<std::string>()) out += *key + ":";
      if (auto b = v.get<bool>()) out += *b ? "true" : "false";
      if (auto s = v.get<std::string>()) out += "\"" + *s + "\"";
      out += " ";
    }
    out += "}";
  } else if (!call.arguments.isNull()) {
    out += " <non-map>";
  }
  return out;
}

inline std::vector<std::string> Describe(const std::vector<MethodCall>& calls) {
  std::vector<std::string> out;
  for (const MethodCall& c : calls) out.push_back(Describe(c));
  return out;
}

}  // namespace vlm::win32::testing
