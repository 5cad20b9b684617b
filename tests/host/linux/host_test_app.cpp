// A stand-in app library for the Linux host's tests, loaded by the real view controller.
// In a test process it hands the test its end of the messenger. Inside a host program
// started by a test (VELMORA_TEST_APP_LOG set) it writes every host-to-app call to that file,
// one line each, and answers "aboutToQuit" after VELMORA_TEST_APP_QUIT_DELAY_MS.
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include "channel/method_channel.h"
#include "codec/standard_codec.h"
#include "view/app_context.h"

namespace {

vlm::AppContext* gContext = nullptr;
vlm::MethodChannel* gDesktop = nullptr;
bool gExitAnswer = true;

std::string describe(const vlm::EncodableValue& v) {
  if (v.isNull()) return "null";
  if (auto b = v.get<bool>()) return *b ? "true" : "false";
  if (auto s = v.get<std::string>()) return "\"" + *s + "\"";
  if (auto i = v.asInteger()) return std::to_string(*i);
  if (auto m = v.get<vlm::EncodableMap>()) {
    std::string out = "{";
    for (const auto& [k, x] : *m) out += (out.size() > 1 ? "," : "") + describe(k) + ":" + describe(x);
    return out + "}";
  }
  return "?";
}

void logLine(const std::string& line) {
  QFile file(qEnvironmentVariable("VELMORA_TEST_APP_LOG"));
  if (file.open(QIODevice::Append)) file.write((line + "\n").c_str());
}

}  // namespace

extern "C" __attribute__((visibility("default"))) vlm::BinaryMessenger* hostTestAppMessenger() {
  return gContext ? &gContext->messenger() : nullptr;
}

extern "C" __attribute__((visibility("default"))) void hostTestAppSetExitAnswer(bool exit) { gExitAnswer = exit; }

extern "C" __attribute__((visibility("default"))) int velmoraAppMain(vlm::AppContext* context) {
  gContext = context;
  context->setExitRequestHandler([](std::function<void(bool)> decide) {
    // Answered on a later turn, as a real app's dialog would.
    QTimer::singleShot(0, [decide] { decide(gExitAnswer); });
  });
  if (qEnvironmentVariableIsSet("VELMORA_TEST_APP_LOG")) {
    gDesktop = new vlm::MethodChannel(context->messenger(), "vlm/desktop");
    gDesktop->setMethodCallHandler([](const vlm::MethodCall& call, vlm::MethodResult result) {
      logLine(call.method + " " + describe(call.arguments));
      if (call.method == "aboutToQuit") {
        auto shared = std::make_shared<vlm::MethodResult>(std::move(result));
        QTimer::singleShot(qEnvironmentVariableIntValue("VELMORA_TEST_APP_QUIT_DELAY_MS"), [shared] {
          logLine("saved");
          shared->success();
        });
        return;
      }
      result.success();
    });
    logLine("started " + std::to_string(context->arguments().size()));
  }
  context->setShutdownHandler([] {
    delete gDesktop;
    gDesktop = nullptr;
    gContext = nullptr;
  });
  auto* window = static_cast<QQuickWindow*>(context->window());
  auto* root = new QQuickItem(window->contentItem());
  root->setObjectName("test-root");
  context->setRootReady();
  return 0;
}
