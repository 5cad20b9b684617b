#pragma once
// A page of the app built on its own, the way the shell builds it, over real controllers in a
// private data folder: "App" is a root given the settings and history controllers, a live
// controller on a hand-driven feed (on Wi-Fi), and the speed test controller a test sets.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

#include "app.h"
#include "app_fonts.h"
#include "core/preferences_store.h"
#include "core/settings_controller.h"
#include "coro_test.h"
#include "fake_live_feed.h"
#include "features/live/live_controller.h"
#include "data/json_history_store.h"
#include "features/history/history_controller.h"
#include "temp_data_dir.h"
#include "widgets/toast.h"
#include "../core/shell_support.h"

namespace vlm::testing {

class PageRig {
 public:
  // `historyJson`: the history file to start from (none when null).
  explicit PageRig(const char* historyJson = nullptr) {
    vlm::app::loadBundledFonts();
    if (historyJson) data.write(QString::fromLatin1(vlm::app::JsonHistoryStore::kFileName), historyJson);
    prefs = std::make_unique<vlm::app::PreferencesStore>(data.dataDir());
    run(prefs->load());
    settings = std::make_unique<vlm::app::SettingsController>(*prefs);
    history = std::make_unique<vlm::app::HistoryController>(
        run(vlm::app::JsonHistoryStore::open(data.file(QString::fromLatin1(vlm::app::JsonHistoryStore::kFileName)))));
    EXPECT_TRUE(spinUntil([&] { return history->loaded(); }));
    live = std::make_unique<vlm::app::LiveController>(std::unique_ptr<vlm::app::LiveFeed>(feed),
                                                      std::make_unique<FakeRefreshClock>());
    feed->send(0, 0, QStringLiteral("wifi"));
    app.useParts({settings.get(), history.get(), nullptr, live.get(), nullptr});
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    vlm::app::VelmoraApp::provide(&engine, &app);
  }
  ~PageRig() {
    // Items given a parent item only are not owned by it: delete them before the engine goes.
    delete toast;
    delete page;
    vlm::app::Toasts::instance().hide();
  }

  // Before build().
  void setSpeedTest(vlm::app::SpeedTestController* controller) {
    app.useParts({settings.get(), history.get(), controller, live.get(), nullptr});
  }

  // Builds the page file ("SpeedTestScreen") in a window of that size, with the shell's toast.
  void build(const char* file, int width, int height) {
    window.resize(width, height);
    window.show();
    QQmlComponent c(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Velmora/%1.qml").arg(QLatin1String(file))));
    page = qobject_cast<QQuickItem*>(c.create());
    ASSERT_NE(page, nullptr) << c.errorString().toStdString();
    page->setParentItem(window.contentItem());
    page->setSize(QSizeF(width, height));
    QQmlComponent toastComponent(&engine);
    toastComponent.setData("import QtQuick\nimport Velmora\nToast {}", QUrl(QStringLiteral("qrc:/test/Toast.qml")));
    toast = qobject_cast<QQuickItem*>(toastComponent.create());
    if (toast) toast->setParentItem(window.contentItem());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
  }
  void resize(int width, int height) {
    window.resize(width, height);
    page->setSize(QSizeF(width, height));
    settle();
  }
  void settle(int ms = 50) { settleFor(ms); }

  QQuickItem* find(const QString& name) const { return qobject_cast<QQuickItem*>(findNamed(page, name)); }
  // Found and shown (an item and every item above it visible).
  bool shows(const QString& name) const {
    QQuickItem* item = find(name);
    return item && item->isVisible() && item->opacity() > 0;
  }
  QVariant call(const char* method, QVariant a = {}) {
    QVariant out;
    if (a.isValid())
      QMetaObject::invokeMethod(page, method, Q_RETURN_ARG(QVariant, out), Q_ARG(QVariant, a));
    else
      QMetaObject::invokeMethod(page, method, Q_RETURN_ARG(QVariant, out));
    return out;
  }
  // The open app dialog, if any (a popup made on the window's content item).
  QObject* dialog() const {
    for (QObject* o : window.contentItem()->children()) {
      if (o->objectName() == QLatin1String("app-dialog") && o->property("visible").toBool() &&
          !o->property("answered").toBool()) {
        return o;
      }
    }
    return nullptr;
  }
  int openDialogs() const {
    int n = 0;
    for (QObject* o : window.contentItem()->children()) {
      n += o->objectName() == QLatin1String("app-dialog") && !o->property("answered").toBool() ? 1 : 0;
    }
    return n;
  }
  QString dialogText(const char* name) const {
    QObject* d = dialog();
    if (!d) return {};
    QObject* t = findNamed(d->property("contentItem").value<QQuickItem*>(), QString::fromLatin1(name));
    return t ? t->property("text").toString() : QString();
  }
  void answerDialog(const QVariant& value) {
    QObject* d = dialog();
    ASSERT_NE(d, nullptr);
    QMetaObject::invokeMethod(d, "answer", Q_ARG(QVariant, value));
    // The answer arrives once the closing animation has ended.
    EXPECT_TRUE(spinUntil([d] { return !d->property("visible").toBool(); }, 20000));
    settle(100);
  }
  void key(QQuickItem* target, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    target->forceActiveFocus();
    QTest::keyClick(&window, k, mods);
    settle();
  }
  void click(const QString& name) {
    QQuickItem* item = find(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    const QPointF c = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, c.toPoint());
    settle();
  }

  TempDataDir data;
  std::unique_ptr<vlm::app::PreferencesStore> prefs;
  std::unique_ptr<vlm::app::SettingsController> settings;
  std::unique_ptr<vlm::app::HistoryController> history;
  FakeLiveFeed* feed = new FakeLiveFeed;  // owned by the live controller
  std::unique_ptr<vlm::app::LiveController> live;
  vlm::app::VelmoraApp app{nullptr, nullptr};
  QQmlEngine engine;
  QQuickWindow window;
  QQuickItem* page = nullptr;
  QQuickItem* toast = nullptr;
};

}  // namespace vlm::testing
