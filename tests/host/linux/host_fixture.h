#pragma once
// Runs the Linux host's DesktopIntegration against the real view controller with the
// stand-in app library, and plays the app: calls "vlm/desktop" methods as the app does and
// records what the host sends back.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLibrary>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <optional>

#include "channel/method_channel.h"
#include "linux/desktop_integration.h"
#include "view/view_controller.h"

namespace vlm::test {

inline bool spinUntil(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// Lets queued work (replies, host-to-app calls) run for a little while.
inline void settle(int ms = 50) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

inline EncodableValue map(std::initializer_list<std::pair<const char*, EncodableValue>> kv) {
  EncodableMap m;
  for (auto& [k, v] : kv) m.emplace(k, v);
  return EncodableValue(std::move(m));
}

struct HostCall {
  std::string method;
  EncodableValue arguments;
};

class HostFixture : public ::testing::Test {
 protected:
  QTemporaryDir temp;
  std::unique_ptr<ViewController> view;
  std::unique_ptr<host::DesktopIntegration> desktop;
  std::unique_ptr<MethodChannel> app;  // the app's end of "vlm/desktop"
  std::vector<HostCall> received;      // host-to-app calls, in order
  bool closed = false;

  virtual host::DesktopIntegration::Options options() {
    host::DesktopIntegration::Options o;
    o.autostartDir = (temp.path() + "/config/autostart").toStdString();
    o.programPath = "/opt/Velmora Test/bin/velmora";
    // No settings portal: an address where nothing listens.
    o.settingsBusAddress = "unix:path=" + temp.path() + "/no-bus";
    o.trayBusAddress = o.settingsBusAddress;
    return o;
  }

  void SetUp() override {
    ASSERT_TRUE(temp.isValid());
    ViewOptions vo;
    vo.dataDirectory = HOST_TEST_APP_DIR;
    std::string error;
    view = ViewController::create(vo, &error);
    ASSERT_TRUE(view) << error;
    desktop = std::make_unique<host::DesktopIntegration>(view->messenger(), window(), options());
    view->setCloseHandler([this] { return desktop->closeRequested(); });
    view->setClosedHandler([this] { closed = true; });

    QLibrary library(QString(HOST_TEST_APP_DIR) + "/app.so");
    auto messengerOf = reinterpret_cast<BinaryMessenger* (*)()>(library.resolve("hostTestAppMessenger"));
    ASSERT_NE(messengerOf, nullptr);
    // The app's entry point runs on the turn after the view controller is made.
    ASSERT_TRUE(spinUntil([&] { return messengerOf() != nullptr; }));
    exitAnswer = reinterpret_cast<void (*)(bool)>(library.resolve("hostTestAppSetExitAnswer"));
    app = std::make_unique<MethodChannel>(*messengerOf(), "vlm/desktop");
    app->setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
      received.push_back({call.method, call.arguments});
      result.success();
    });
    settle();
  }

  void TearDown() override {
    if (app) app->setMethodCallHandler({});
    app.reset();
    desktop.reset();
    view.reset();
  }

  QQuickWindow* window() { return static_cast<QQuickWindow*>(view->nativeWindow()); }

  // Calls a method as the app does and waits for the answer.
  MethodResponse call(const std::string& method, const EncodableValue& arguments = {}) {
    std::optional<MethodResponse> response;
    app->invokeMethod(method, arguments, [&](MethodResponse r) { response = std::move(r); });
    EXPECT_TRUE(spinUntil([&] { return response.has_value(); })) << method << " was not answered";
    return response.value_or(MethodResponse{});
  }

  std::vector<HostCall> take(const std::string& method) {
    std::vector<HostCall> out;
    for (auto& c : received)
      if (c.method == method) out.push_back(c);
    return out;
  }

  void (*exitAnswer)(bool) = nullptr;
};

}  // namespace vlm::test
