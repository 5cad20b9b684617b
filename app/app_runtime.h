#pragma once
// The app library's hold on the engine: the context it was started with and the QML engine
// that draws into the engine's window.
#include <QObject>
#include <QPointer>
#include <memory>

#include "view/app_context.h"

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace vlm::app {

class AppRuntime : public QObject {
  Q_OBJECT
 public:
  explicit AppRuntime(AppContext* context);
  ~AppRuntime() override;

  static AppRuntime* instance();

  AppContext& context() { return *context_; }
  QQuickWindow* window() const;
  QQmlEngine* qmlEngine() const { return engine_.get(); }

  // Creates the root item from the QML module and hands it to the window.
  bool showRoot();

 private:
  AppContext* context_;
  std::unique_ptr<QQmlEngine> engine_;
  QPointer<QQuickItem> root_;
};

}  // namespace vlm::app
