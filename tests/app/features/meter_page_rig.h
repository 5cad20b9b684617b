#pragma once
// A page of the app on its own: a meter on the scripted host (MeterRig), the app's root object
// with real preferences, and one page file made inside an animation scope in an offscreen
// window of a chosen size. Tests find the page's parts by objectName.
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app.h"
#include "coro_test.h"
#include "core/preferences_store.h"
#include "meter_rig.h"
#include "qt_printers.h"
#include "../core/shell_support.h"
#include "view/window_settings.h"

namespace vlm::testing {

struct MeterPageRig {
  MeterRig meter;
  QTemporaryDir prefsDir;
  std::unique_ptr<app::PreferencesStore> prefs;
  std::unique_ptr<app::VelmoraApp> app;
  std::unique_ptr<QQmlEngine> engine;
  QQuickWindow window;
  QQuickItem* scope = nullptr;
  QQuickItem* page = nullptr;
  // The window draws as the program's does (benches may ask for a stock one to compare).
  bool programWindow = true;

  // `prepare` runs once the meter exists and before the page is made (fill the store, script
  // the host).
  // `beforeMeter` scripts the host before the meter starts.
  explicit MeterPageRig(const std::function<void(MeterRig&)>& prepare = {},
                        const std::function<void(MeterRig&)>& beforeMeter = {}) {
    meter.host.setInterfaces({{1, 6, 0, 0}});
    if (beforeMeter) beforeMeter(meter);
    meter.make();
    if (prepare) prepare(meter);
    prefs = std::make_unique<app::PreferencesStore>(prefsDir.path());
    run(prefs->load());
    app = app::createApp(prefs.get(), nullptr, {}, meter.channel());
    engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    app::VelmoraApp::provide(engine.get(), app.get());
    engine->setIncubationController(window.incubationController());
    window.resize(1120, 760);
  }
  ~MeterPageRig() {
    delete scope;
    engine.reset();
    app.reset();
  }

  // Makes the page ("LiveScreen", "UsageScreen") and shows the window.
  QQuickItem* open(const char* type, QSize size = {1120, 760}) {
    window.resize(size);
    app->rootBuilt();
    QQmlComponent c(engine.get());
    c.setData(
        QByteArray("import QtQuick\nimport Velmora\nAnimationScope { objectName: \"test-scope\"; active: true\n  ") +
            type + " { objectName: \"page\"; anchors.fill: parent }\n}\n",
        QUrl(QStringLiteral("qrc:/test/Page.qml")));
    QObject* o = c.create();
    if (!o) qWarning() << c.errorString();
    scope = qobject_cast<QQuickItem*>(o);
    if (!scope) return nullptr;
    scope->setParentItem(window.contentItem());
    scope->setSize(QSizeF(size));
    if (programWindow) applyWindowSettings(window);
    window.show();
    page = scope->findChild<QQuickItem*>(QStringLiteral("page"));
    settle();
    return page;
  }
  void resize(QSize size) {
    window.resize(size);
    scope->setSize(QSizeF(size));
    settle();
  }
  void settle(int turns = 10) {
    for (int i = 0; i < turns; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  QObject* find(const QString& name) const { return findNamed(scope, name); }
  QQuickItem* item(const QString& name) const { return qobject_cast<QQuickItem*>(find(name)); }
  // Visible on screen: the item and all its ancestors are visible.
  bool shown(const QString& name) const {
    QQuickItem* i = item(name);
    return i && i->isVisible();
  }
  QString text(const QString& name) const {
    QObject* o = find(name);
    return o ? o->property("text").toString() : QStringLiteral("<no %1>").arg(name);
  }
  // Clicks an item in its middle.
  void click(const QString& name) {
    QQuickItem* i = item(name);
    if (!i) return;
    const QPointF p = i->mapToScene(QPointF(i->width() / 2, i->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, p.toPoint());
    settle();
  }
};

}  // namespace vlm::testing
