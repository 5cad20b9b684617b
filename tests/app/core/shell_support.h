#pragma once
// A stand-in for the engine's context: a real QQuickWindow, a messenger pair whose host end
// nobody answers, and first-frame callbacks that the test runs when it wants.
#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <functional>
#include <string>
#include <vector>

#include "channel/binary_messenger.h"
#include "view/app_context.h"

namespace vlm::testing {

// Finds an object by name below `root`, through both the object tree and the item tree
// (items made by a Repeater are only in the latter).
inline QObject* findNamed(QObject* root, const QString& name) {
  if (!root) return nullptr;
  if (root->objectName() == name) return root;
  for (QObject* child : root->children()) {
    if (QObject* hit = findNamed(child, name)) return hit;
  }
  if (auto* item = qobject_cast<QQuickItem*>(root)) {
    for (QQuickItem* child : item->childItems()) {
      if (child->parent() == root) continue;  // already searched
      if (QObject* hit = findNamed(child, name)) return hit;
    }
  }
  return nullptr;
}

class FakeAppContext : public vlm::AppContext {
 public:
  FakeAppContext()
      : messengers_([](std::function<void()> task) {
          QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
        }) {
    quickWindow.resize(1120, 760);
  }
  vlm::BinaryMessenger& messenger() override { return messengers_.app(); }
  void* window() override { return &quickWindow; }
  const std::vector<std::string>& arguments() const override { return args_; }
  const std::string& dataDirectory() const override { return dir_; }
  void setRootReady() override { rootReady = true; }
  void runAfterFirstFrame(std::function<void()> cb) override { afterFirstFrame.push_back(std::move(cb)); }
  void setExitRequestHandler(ExitRequestHandler h) override { exitHandler = std::move(h); }
  void setFontsChangedHandler(std::function<void()>) override {}
  void setShutdownHandler(std::function<void()>) override {}
  vlm::SystemSettings systemSettings() const override { return settings; }
  void setSystemSettingsHandler(std::function<void(const vlm::SystemSettings&)> h) override {
    settingsHandler = std::move(h);
  }
  // What the engine does when the host reports new settings.
  void changeSystemSettings(const vlm::SystemSettings& s) {
    settings = s;
    if (settingsHandler) settingsHandler(s);
  }

  QQuickWindow quickWindow;
  bool rootReady = false;
  std::vector<std::function<void()>> afterFirstFrame;
  ExitRequestHandler exitHandler;
  vlm::SystemSettings settings;
  std::function<void(const vlm::SystemSettings&)> settingsHandler;

 private:
  vlm::MessengerPair messengers_;
  std::vector<std::string> args_;
  std::string dir_;
};

}  // namespace vlm::testing
