#include "app_runtime.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace vlm::app {
namespace {
AppRuntime* gInstance = nullptr;
}

AppRuntime::AppRuntime(AppContext* context) : context_(context), engine_(std::make_unique<QQmlEngine>()) {
  gInstance = this;
  engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
}

AppRuntime::~AppRuntime() {
  delete root_.data();
  engine_.reset();
  if (gInstance == this) gInstance = nullptr;
}

AppRuntime* AppRuntime::instance() { return gInstance; }

QQuickWindow* AppRuntime::window() const { return static_cast<QQuickWindow*>(context_->window()); }

bool AppRuntime::showRoot() {
  QQmlComponent component(engine_.get());
  component.loadUrl(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/Main.qml")));
  QObject* object = component.create();
  auto* item = qobject_cast<QQuickItem*>(object);
  if (!item) {
    qWarning("app: cannot create the root: %s", qPrintable(component.errorString()));
    delete object;
    return false;
  }
  QQuickWindow* win = window();
  item->setParentItem(win->contentItem());
  item->setSize(QSizeF(win->size()));
  QObject::connect(win, &QWindow::widthChanged, item, [item, win] { item->setWidth(win->width()); });
  QObject::connect(win, &QWindow::heightChanged, item, [item, win] { item->setHeight(win->height()); });
  root_ = item;
  context_->setRootReady();
  return true;
}

}  // namespace vlm::app
