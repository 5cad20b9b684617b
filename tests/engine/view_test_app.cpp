// A tiny app library for the view controller test: it echoes its arguments, asks the host
// side (the test) how to answer exit requests, and reports its first frame.
#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>

#include "channel/method_channel.h"
#include "view/app_context.h"

namespace {
vlm::MethodChannel* gChannel = nullptr;
bool gEntryOnUiThread = false;
}  // namespace

extern "C" __attribute__((visibility("default"))) int velmoraAppMain(vlm::AppContext* context) {
  gEntryOnUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
  gChannel = new vlm::MethodChannel(context->messenger(), "test");
  gChannel->setMethodCallHandler([context](const vlm::MethodCall& call, vlm::MethodResult result) {
    if (call.method == "arguments") {
      vlm::EncodableList list;
      for (const auto& a : context->arguments()) list.push_back(a);
      result.success(list);
    } else if (call.method == "entryOnUiThread") {
      result.success(gEntryOnUiThread);
    } else {
      result.notImplemented();
    }
  });
  context->setExitRequestHandler([](std::function<void(bool)> decide) {
    gChannel->invokeMethod("exitRequested", {}, [decide](vlm::MethodResponse r) {
      auto exit = r.result.get<bool>();
      decide(exit && *exit);
    });
  });
  context->runAfterFirstFrame([] { gChannel->invokeMethod("appFirstFrame"); });
  context->setShutdownHandler([] {
    delete gChannel;
    gChannel = nullptr;
  });
  auto* window = static_cast<QQuickWindow*>(context->window());
  auto* root = new QQuickItem(window->contentItem());
  root->setObjectName("test-root");
  context->setRootReady();
  return 0;
}
