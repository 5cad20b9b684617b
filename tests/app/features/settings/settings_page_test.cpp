// The settings page in the real shell, rows found by their element keys: every row writes its
// preference and the app follows; the accent swatches and the custom picker; the meter rows
// as the host's tray and taskbar allow; start at login through the host; both deletions
// confirmed and refused, checked on disk; the web pages; the update section, the log viewer
// and the credits page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <map>
#include <vector>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "app.h"
#include "app_runtime.h"
#include "coro_test.h"
#include "core/app_lifecycle.h"
#include "core/preferences_store.h"
#include "core/settings_controller.h"
#include "core/theme.h"
#include "data/json_history_store.h"
#include "core/data_dir.h"
#include "desktop/desktop_meter.h"
#include "fake_host.h"
#include "features/update/update_checker.h"
#include "features/history/history_controller.h"
#include "features/support/external_links.h"
#include "../../core/shell_support.h"
#include "../hosted_context.h"
#include "fetch_trap.h"
#include "../key_walk.h"
#include "widgets/text_fit.h"
#include "widgets/toast.h"

using namespace vlm;
using namespace vlm::app;
using vlm::testing::FakeHost;
using vlm::testing::findNamed;
using vlm::testing::HostedContext;
using vlm::testing::spinUntil;

namespace {

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same
// here. Tests that expect text to be gone from a file therefore first check that it was there.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fixture runs the app once for each start(). The pointers shell, page and settings belong to
// that run and are valid from start() until TearDown() resets the runtime. Two tests call
// TearDown() themselves to begin a second run, so both methods must work several times in one
// test, and TearDown() must bear being called again by the framework when there is no runtime
// left.
class SettingsPageTest : public ::testing::Test {
 protected:
  // `prepare` runs before the meter starts (host answers, files).
  void start(const std::function<void()>& prepare = {}) {
    // The directory is wiped before `prepare` runs, because `prepare` may write files into it and
    // those must survive. It is created again at once, since the removal takes the directory
    // itself away and opening a file for writing would then fail.
    QDir(desktopDataDir()).removeRecursively();
    QDir().mkpath(desktopDataDir());
    if (prepare) prepare();
    // The app starts after `prepare`, so that the files and the host's answers are in place before
    // anything can read them or ask for them.
    runtime = vlm::testing::startApp(context);
    ASSERT_TRUE(runtime->showRoot());
    context.quickWindow.show();
    shell = runtime->root()->findChild<QQuickItem*>("home-shell");
    ASSERT_NE(shell, nullptr);
    // Page indexes count from 0, so the settings page is the fifth, the one Ctrl+5 shows. The page
    // may be built later than this assignment, which is why its appearance is waited for next.
    shell->setProperty("currentIndex", 4);
    ASSERT_TRUE(spinUntil([&] { return find("settings-page") != nullptr; }, 20000));
    page = qobject_cast<QQuickItem*>(find("settings-page"));
    settings = qobject_cast<SettingsController*>(runtime->app()->settings());
    ASSERT_NE(settings, nullptr);
    settle(300);
    // Opening a web page is replaced by noting its address, so no browser starts during the tests.
    // Returning true reports success to the caller. The function holds `this`, so TearDown() has
    // to replace it before the fixture goes away.
    setUrlOpener([this](const QUrl& url) {
      opened << url.toString(QUrl::FullyEncoded);
      return true;
    });
  }
  void TearDown() override {
    setUrlOpener({});
    // Pages over the window, then the root, then the meter of this run.
    QList<QPointer<QObject>> pages;
    // The pages are gathered first and deleted afterwards: deleting a child takes it out of this
    // very list, which would upset the loop. The QPointer turns null if one page's deletion takes
    // another with it, and deleting null does nothing.
    for (QObject* o : context.quickWindow.contentItem()->children()) {
      if (o->objectName() == "log-viewer" || o->objectName() == "credits-page") pages << o;
    }
    for (const auto& p : pages) delete p.data();
    // Lets the events left by the deletions run while the root still exists.
    settle();
    runtime.reset();  // and the meter of this run with it
    // The toast and the text scale are shared by the whole process and outlive the runtime. A
    // "Done" left showing here could satisfy the next test's wait for its own "Done", and a scale
    // of 1.5 would falsify the next test's sizes.
    Toasts::instance().hide();
    TextFit::setGlobalPlatformScale(1.0);
  }
  // A fixed wait, for moments with no state to wait for, above all when a test must show that
  // nothing happened. Where the awaited state can be named, the tests use spinUntil instead.
  void settle(int ms = 50) { vlm::testing::settleFor(ms); }
  // The app's history, loaded, with one result saved in it.
  HistoryController* historyWithOneResult() {
    // Gives null when the controller has another type or the loading does not finish in time, and
    // leaves the failure to the caller: an ASSERT needs a function that returns void. The result
    // is added once loading has ended, so the two cannot overlap.
    auto* history = qobject_cast<HistoryController*>(runtime->app()->history());
    if (!history || !spinUntil([&] { return history->loaded(); }, 20000)) return nullptr;
    // The 94.5 is the marker that the clearing test looks for in the text of the history file.
    vlm::testing::run(history->add(
        SpeedTestResult(QDateTime::currentDateTime(), 94.5, 12.25, 14, 2, "wifi", std::nullopt, std::nullopt, 1000)));
    return history;
  }
  QObject* find(const char* name) const {
    // The live page has a meter switch of its own: look inside the settings page first.
    if (QObject* page = findNamed(context.quickWindow.contentItem(), "settings-page")) {
      if (QObject* o = findNamed(page, name)) return o;
    }
    return findNamed(context.quickWindow.contentItem(), name);
  }
  QObject* findIn(QObject* root, const char* name) const { return findNamed(root, name); }
  QQuickItem* item(const char* name) const { return qobject_cast<QQuickItem*>(find(name)); }
  // A press on a row, a segment or a button: what a click or the keyboard would do.
  void press(QObject* o) {
    ASSERT_NE(o, nullptr);
    // The element's own signal is emitted by name, so its handlers run without a mouse position
    // and a row scrolled out of view can be pressed too. indexOfSignal gives -1 for a signal the
    // type lacks. The order matters: an element with both "activated" and "clicked" gets
    // "activated" alone.
    if (o->metaObject()->indexOfSignal("activated()") >= 0) {
      QMetaObject::invokeMethod(o, "activated");
    } else if (o->metaObject()->indexOfSignal("tapped()") >= 0) {
      QMetaObject::invokeMethod(o, "tapped");
    } else {
      QMetaObject::invokeMethod(o, "clicked");
    }
    // Gives the handlers' follow-up work time to run, so callers can check most results straight
    // after a press.
    settle();
  }
  void press(const char* name) {
    QObject* o = find(name);
    ASSERT_NE(o, nullptr) << name;
    press(o);
  }
  QObject* dialog() const { return find("app-dialog"); }
  // The open dialog's button labelled `label` (null when there is no dialog or no such button).
  QQuickItem* dialogButton(const char* label) {
    // Dialogs appear some time after the press that asks for them, so the wait is here rather than
    // in each test. The button's name is made from its label: "Apply" is looked up as
    // "dialog-Apply".
    if (!spinUntil([&] { return dialog() != nullptr; }, 20000)) return nullptr;
    QObject* d = dialog();
    const QString key = QStringLiteral("dialog-") + QLatin1String(label);
    QObject* button = findNamed(d, key);
    if (!button) {
      // The buttons live in the popup's own item.
      const QVariant popupItem = d->property("contentItem");
      // The dialog's content item holds just the body. Its parent is the item of the whole popup,
      // where the title and the button row sit beside the body, so the search starts one level up.
      button = findNamed(popupItem.value<QQuickItem*>() ? popupItem.value<QQuickItem*>()->parentItem() : nullptr, key);
    }
    return qobject_cast<QQuickItem*>(button);
  }
  // Answers the open dialog with the button labelled `label` and waits until it has closed;
  // `withMouse` clicks it, as a user would, rather than pressing it from the code.
  void answerDialog(const char* label, bool withMouse = false) {
    QQuickItem* button = dialogButton(label);
    ASSERT_NE(button, nullptr) << "dialog-" << label;
    if (withMouse) {
      // `opened` turns true when the opening transition has ended. Before that the button may
      // still be moving, and a click at its mapped centre could miss it.
      ASSERT_TRUE(spinUntil([&] { return dialog()->property("opened").toBool(); }, 20000));
      // The mouse event takes window coordinates, so the button's centre is mapped from its own
      // system: a button 80 by 40 is hit at its local point (40, 20).
      QTest::mouseClick(&context.quickWindow, Qt::LeftButton, {},
                        button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    } else {
      QMetaObject::invokeMethod(button, "clicked");
    }
    // The dialog is looked up afresh each time, because closing may either destroy it or merely
    // hide it; both count as closed.
    ASSERT_TRUE(spinUntil([&] { return dialog() == nullptr || !dialog()->property("visible").toBool(); }, 20000));
    settle(400);
  }
  QString text(const char* name) const {
    QObject* o = find(name);
    // A missing element gives "<missing name>" rather than an empty string, so a failed comparison
    // names the element. It also means that a test for non-empty text passes for an absent
    // element, so such a test must check find() as well.
    return o ? o->property("text").toString() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
  }
  bool shown(const char* name) const {
    // isVisible() takes the ancestors into account: a row inside a hidden group counts as hidden
    // even if its own flag is set. It says nothing about scrolling, so a row below the window's
    // edge is still shown.
    auto* i = item(name);
    return i && i->isVisible();
  }

  // Declared before the runtime, so it is destroyed after it: the runtime is started on this
  // context and its window.
  HostedContext context;
  std::unique_ptr<AppRuntime> runtime;
  QQuickItem* shell = nullptr;
  QQuickItem* page = nullptr;
  SettingsController* settings = nullptr;
  // The addresses the app asked to open, oldest first.
  QStringList opened;
};

TEST_F(SettingsPageTest, ThemeSegmentsWriteThePreferenceAndTheAppFollows) {
  start();
  const struct {
    const char* key;
    ThemeMode mode;
  } cases[] = {{"theme-dark", ThemeMode::Dark}, {"theme-light", ThemeMode::Light}, {"theme-system", ThemeMode::System}};
  for (const auto& c : cases) {
    press(c.key);
    EXPECT_EQ(settings->themeMode(), c.mode) << c.key;
    // The store keeps the mode as the enum's integer value. Checking it straight after the press
    // shows that the write does not wait for some later save.
    EXPECT_EQ(settings->store().getInt("themeMode"), int(c.mode)) << "written at once";
    EXPECT_EQ(AppTheme::instance().mode(), c.mode) << "the app's theme follows";
    // The page background is the colour the window clears to, once the theme's change has played.
    EXPECT_TRUE(spinUntil(
        [&] { return shell->window()->color() == AppTheme::instance().property("pageBackground").value<QColor>(); },
        5000))
        << "the window's colour is not the page background";
    // Each checked segment adds 1, so the sum is 1 only if the new segment is selected and the
    // former one has been released; 2 would mean that both look selected.
    int selected = 0;
    for (const char* k : {"theme-system", "theme-light", "theme-dark"})
      selected += find(k)->property("checked").toBool();
    EXPECT_EQ(selected, 1) << "exactly one segment is selected";
    EXPECT_TRUE(find(c.key)->property("checked").toBool());
  }
}

TEST_F(SettingsPageTest, PresetSwatchesSetTheAccentAndACustomAccentSelectsTheCustomSwatch) {
  start();
  EXPECT_TRUE(find("swatch-0")->property("selected").toBool()) << "Orange by default";
  // Opaque colours as alpha, red, green and blue, in the order of the swatches: entry 4,
  // 0xFF3D5AFE, belongs to "swatch-4".
  const QRgb presets[] = {0xFFFF6D00u, 0xFFFF3D57u, 0xFFE91E63u, 0xFF8E44FFu, 0xFF3D5AFEu,
                          0xFF00A6FFu, 0xFF00BFA5u, 0xFF2EBD59u, 0xFFFFB300u};
  // Runs downwards because swatch 0 is selected at the start: going up, the first press would
  // change nothing and prove nothing. It also ends on swatch 0, from which the custom accent below
  // differs by one step.
  for (int i = 8; i >= 0; --i) {
    const std::string key = "swatch-" + std::to_string(i);
    press(key.c_str());
    EXPECT_EQ(settings->seedArgb(), presets[i]) << key;
    EXPECT_EQ(AppTheme::instance().seed().rgba(), presets[i]) << "the shell's accent follows";
    for (int j = 0; j < 9; ++j) {
      const std::string other = "swatch-" + std::to_string(j);
      EXPECT_EQ(find(other.c_str())->property("selected").toBool(), i == j) << other;
    }
    EXPECT_FALSE(find("swatch-custom")->property("selected").toBool());
    // While a preset is in use the custom swatch shows its wheel; with a custom accent it shows
    // that colour instead, as checked further down.
    EXPECT_TRUE(find("swatch-custom")->property("wheel").toBool());
  }
  EXPECT_EQ(find("swatch-4")->property("name").toString(), "Indigo");

  // Selection goes by exact equality. 0xFFFF6D01 differs from Orange, 0xFFFF6D00, by 1 in blue and
  // looks the same to the eye, yet no preset may claim it and the custom swatch must.
  settings->setSeedArgb(0xFFFF6D01u);  // one step from Orange
  settle();
  for (int j = 0; j < 9; ++j)
    EXPECT_FALSE(find(("swatch-" + std::to_string(j)).c_str())->property("selected").toBool());
  QObject* custom = find("swatch-custom");
  EXPECT_TRUE(custom->property("selected").toBool());
  EXPECT_FALSE(custom->property("wheel").toBool());
  EXPECT_EQ(custom->property("color").value<QColor>().rgba(), 0xFFFF6D01u) << "it shows the accent in use";
}

TEST_F(SettingsPageTest, CustomPickerAppliedCancelledAndDismissed) {
  start();
  // Apply with a typed colour.
  press("swatch-custom");
  ASSERT_TRUE(spinUntil([&] { return find("accent-picker") != nullptr; }, 20000));
  QObject* body = find("accent-picker");
  EXPECT_EQ(text("picker-hex"), "#FF6D00") << "the picker starts at the accent";
  QObject* model = body->property("model").value<QObject*>();
  ASSERT_NE(model, nullptr);
  // The colour is typed through the picker's model, called by name because the test knows it just
  // as a QObject. The hex text following it shows that the view is bound to the model.
  QMetaObject::invokeMethod(model, "setHex", Q_ARG(QString, "#2A9D8F"));
  settle();
  EXPECT_EQ(text("picker-hex"), "#2A9D8F");
  answerDialog("Apply");
  // The six typed digits carry no alpha; the accent gets them with full opacity, so 2A9D8F is
  // stored as 0xFF2A9D8F.
  EXPECT_EQ(settings->seedArgb(), 0xFF2A9D8Fu);
  EXPECT_TRUE(find("swatch-custom")->property("selected").toBool());

  // Cancel after moving a slider.
  press("swatch-custom");
  ASSERT_TRUE(spinUntil([&] { return find("accent-picker") != nullptr; }, 20000));
  model = find("accent-picker")->property("model").value<QObject*>();
  EXPECT_EQ(text("picker-hex"), "#2A9D8F") << "it starts at the custom accent";
  // The slider changes the picker's colour, not the preference. Without this change, Cancel would
  // have nothing to discard and the check below would pass by itself.
  QMetaObject::invokeMethod(model, "setSlider", Q_ARG(int, 0), Q_ARG(double, 0.9));
  answerDialog("Cancel");
  EXPECT_EQ(settings->seedArgb(), 0xFF2A9D8Fu) << "Cancel changes nothing";

  // Apply without touching anything gives the starting colour back.
  press("swatch-custom");
  // The colour goes into the picker and comes back out through its model. An untouched Apply must
  // return the very same value, so a rounding drift of a single step in one channel would fail
  // here.
  answerDialog("Apply");
  EXPECT_EQ(settings->seedArgb(), 0xFF2A9D8Fu);

  // Dismissed with Escape.
  press("swatch-custom");
  ASSERT_TRUE(spinUntil([&] { return dialog() != nullptr; }, 20000));
  // A colour typed without the leading "#", so that the dialog again holds a change to discard.
  // The dialog is then closed through its own close(), with no button giving an answer.
  QMetaObject::invokeMethod(find("accent-picker")->property("model").value<QObject*>(), "setHex",
                            Q_ARG(QString, "000080"));
  QMetaObject::invokeMethod(dialog(), "close");
  ASSERT_TRUE(spinUntil([&] { return dialog() == nullptr || !dialog()->property("visible").toBool(); }, 20000));
  settle(400);
  EXPECT_EQ(settings->seedArgb(), 0xFF2A9D8Fu);
}

// One pick from a choice sheet: the row's key, the index of the option in its sheet, how to read
// the preference, the value that index stands for and the key it is stored under. QVariant lets a
// bool and integers share one table.
struct ChoiceCase {
  const char* key;
  int option;
  std::function<QVariant(SettingsController*)> read;
  QVariant expected;
  const char* storeKey;
};

TEST_F(SettingsPageTest, ChoiceRowsWriteTheirPreferenceAndADismissedSheetChangesNothing) {
  start();
  // The order matters for the texts checked after the loop. The test length is set twice, first to
  // option 0 (6 s) and then to option 2 (15 s), so the row must end on "Extended · 15 s".
  const ChoiceCase cases[] = {
      {"choice-meterBits", 1, [](SettingsController* s) { return QVariant(s->meterBits()); }, true, "meterBits"},
      {"choice-iconMode", 2, [](SettingsController* s) { return QVariant(int(s->iconMode())); }, 2, "iconMode"},
      {"choice-testUnit", 1, [](SettingsController* s) { return QVariant(int(s->testUnit())); }, 1, "testUnit"},
      {"choice-testSeconds", 0, [](SettingsController* s) { return QVariant(s->testSeconds()); }, 6, "testSeconds"},
      {"choice-testSeconds", 2, [](SettingsController* s) { return QVariant(s->testSeconds()); }, 15, "testSeconds"},
  };
  for (const ChoiceCase& c : cases) {
    QObject* tile = find(c.key);
    ASSERT_NE(tile, nullptr) << c.key;
    const std::string sheetKey = std::string(c.key) + "-sheet";
    // The sheet is a popup, drawn over the window, but it is still found among the descendants of
    // the row it belongs to.
    QObject* sheet = findIn(tile, sheetKey.c_str());
    ASSERT_NE(sheet, nullptr) << sheetKey;

    // Dismissed first: the value stays.
    const QVariant before = c.read(settings);
    press(tile);
    ASSERT_TRUE(spinUntil([&] { return sheet->property("opened").toBool(); }, 20000)) << c.key;
    // A real click, because closing on an outside press is the popup's own mouse handling. The
    // point counts as outside as long as the window is wider than 560 and the sheet leaves its top
    // 10 pixels free.
    QTest::mouseClick(&context.quickWindow, Qt::LeftButton, {}, QPoint(560, 10));  // outside the sheet
    ASSERT_TRUE(spinUntil([&] { return !sheet->property("visible").toBool(); }, 20000)) << "tapping outside closes";
    EXPECT_EQ(c.read(settings), before) << c.key;

    press(tile);
    ASSERT_TRUE(spinUntil([&] { return sheet->property("opened").toBool(); }, 20000));
    const std::string optionKey = "option-" + std::to_string(c.option);
    // The options are looked for first among the items of the popup's content, then in the sheet's
    // own object tree, because the two trees need not hold the same objects.
    QObject* option = findIn(sheet->property("contentItem").value<QQuickItem*>(), optionKey.c_str());
    if (!option) option = findIn(sheet, optionKey.c_str());
    ASSERT_NE(option, nullptr) << optionKey;
    press(option);
    EXPECT_EQ(c.read(settings), c.expected) << c.key;
    // The cases differ in stored type: meterBits is a bool, the others are integers. Both reads
    // give an optional, so the check below asks whether a value is present, and a stored false
    // would count too. The value itself was compared through the controller above.
    const auto stored = settings->store().getInt(c.storeKey);
    const auto storedBool = settings->store().getBool(c.storeKey);
    EXPECT_TRUE(stored || storedBool) << c.storeKey << " written";
    ASSERT_TRUE(spinUntil([&] { return !sheet->property("visible").toBool(); }, 20000)) << "a choice closes the sheet";
  }
  EXPECT_EQ(find("choice-testSeconds")->property("subtitle").toString(), "Extended · 15 s");
  EXPECT_EQ(find("choice-meterBits")->property("subtitle").toString(), "Kbps · Mbps");
  EXPECT_EQ(find("choice-iconMode")->property("subtitle").toString(), "Upload only");
  // The meter took the new unit and icon mode.
  EXPECT_TRUE(spinUntil([&] { return runtime->meter()->state().unitBits; }, 20000));
  // The meter keeps the icon mode as a word, so option 2, "Upload only" in the row, arrives there
  // as "upload".
  EXPECT_EQ(runtime->meter()->state().iconMode, "upload");
}

TEST_F(SettingsPageTest, TheMeterSwitchHidesItsRowsAndStopsTheMeter) {
  start();
  EXPECT_EQ(find("meter-switch")->property("title").toString(), "Show live speed in system tray");
  EXPECT_EQ(find("meter-switch")->property("subtitle").toString(), "Keeps measuring with the window closed");
  EXPECT_TRUE(shown("launch-at-login"));
  EXPECT_TRUE(shown("choice-iconMode")) << "no taskbar here: the tray choice is always offered";
  EXPECT_FALSE(shown("taskbar-meter"));

  press("meter-switch");
  // Two things are awaited together: the preference changes first and the running meter follows it
  // in its own time. Checking the preference alone would not show that measuring has stopped.
  ASSERT_TRUE(spinUntil([&] { return !settings->meterEnabled() && !runtime->meter()->state().enabled; }, 20000));
  // Comparing with an optional tells a stored false from a preference that was not written at all,
  // which would be an empty optional.
  EXPECT_EQ(settings->store().getBool("meterEnabled"), std::optional<bool>(false));
  ASSERT_TRUE(spinUntil([&] { return !shown("meter-options"); }, 20000)) << "the card holds the switch alone";
  EXPECT_FALSE(shown("launch-at-login"));

  // The second press shows that the way back works as well: the meter starts again and the hidden
  // rows return without opening the page anew.
  press("meter-switch");
  ASSERT_TRUE(spinUntil([&] { return settings->meterEnabled() && runtime->meter()->state().enabled; }, 20000));
  ASSERT_TRUE(spinUntil([&] { return shown("launch-at-login"); }, 20000));
}

TEST_F(SettingsPageTest, NoTrayMeansClosingQuits) {
  // The answer is set in `prepare`, so the app cannot have learned of a tray before it is in
  // place.
  start([this] { context.host.answer("trayAvailable", false); });
  EXPECT_EQ(find("meter-switch")->property("subtitle").toString(),
            "No system tray on this desktop, so closing the window quits");
}

TEST_F(SettingsPageTest, TaskbarRowsFollowWhetherTheMeterFitsOnTheTaskbar) {
  start([this] {
    // The host claims a taskbar that can hold the meter. Support alone makes the row appear;
    // whether the meter is really shown there is told separately, by the events sent below.
    context.host.answer("taskbarInfo", EncodableMap{{"supported", true}, {"height", 48}, {"scale", 1.0}});
  });
  ASSERT_TRUE(spinUntil([&] { return shown("taskbar-meter"); }, 20000));
  QObject* taskbar = find("taskbar-meter");

  context.host.send("taskbarShownChanged", EncodableMap{{"shown", false}});
  // Waits for the first words and then compares the whole sentence, so that a wrong ending fails
  // with both texts printed rather than as a bare timeout.
  ASSERT_TRUE(spinUntil([&] { return taskbar->property("subtitle").toString().startsWith("No room"); }, 20000));
  EXPECT_EQ(taskbar->property("subtitle").toString(),
            "No room on the taskbar right now, so the tray icon shows the speed");
  EXPECT_TRUE(shown("choice-iconMode"));

  context.host.send("taskbarShownChanged", EncodableMap{{"shown", true}});
  ASSERT_TRUE(spinUntil([&] { return !shown("choice-iconMode"); }, 20000)) << "the tray shows the app icon then";
  EXPECT_EQ(taskbar->property("subtitle").toString(), "Download and upload next to the clock, with the app icon");

  press("taskbar-meter");
  // The host has not withdrawn its "shown" report, so the row that returns below does so because
  // of the preference alone.
  EXPECT_FALSE(settings->taskbarMeter());
  EXPECT_EQ(settings->store().getBool("taskbarMeter"), std::optional<bool>(false));
  ASSERT_TRUE(spinUntil([&] { return shown("choice-iconMode"); }, 20000)) << "reappears when the preference is off";
  EXPECT_EQ(taskbar->property("subtitle").toString(), "Download and upload next to the clock, with the app icon");
}

TEST_F(SettingsPageTest, LaunchAtLoginGoesThroughTheHostAndARefusalSpringsBack) {
  // Plays the part of the system's own setting: the set handler writes it and the get handler
  // reads it, so the row can be compared with what the host would report and not with what was
  // asked of it.
  bool loginOn = false;
  start([&] {
    context.host.answerWith("getLaunchAtLogin", [&](const MethodCall&) { return EncodableValue(loginOn); });
    context.host.answerWith("setLaunchAtLogin", [&](const MethodCall& c) {
      const EncodableValue* on = findKey(c.arguments, "enabled");
      // A call without "enabled", or with a value that is not a bool, counts as off. A wrongly
      // named or typed argument therefore leaves the row off, and the wait below fails.
      loginOn = on && on->is<bool>() && *on->get<bool>();
      return EncodableValue();
    });
  });
  QObject* row = find("launch-at-login");
  EXPECT_FALSE(row->property("isOn").toBool());
  press(row);
  ASSERT_TRUE(spinUntil([&] { return row->property("isOn").toBool(); }, 20000));
  EXPECT_GE(context.host.count("setLaunchAtLogin"), 1u);

  // From here the set call fails and leaves loginOn alone, while the get call goes on answering.
  // The row must fall back on that answer.
  context.host.fail("setLaunchAtLogin", "Access denied");
  loginOn = true;
  press(row);  // asks to turn it off; the host refuses and still reports on
  // A fixed wait, because the switch ends where it began: waiting for "on" could succeed at once,
  // before the refusal has come back.
  settle(300);
  EXPECT_TRUE(row->property("isOn").toBool()) << "the switch shows the host's answer";

  // A change made outside the app shows when the app comes back to the front.
  loginOn = false;
  // loginOn has changed without a word to the app, so the row can learn of it just by asking the
  // host again. Inactive is reported first so that Active is a real change of state.
  AppLifecycle::instance().report(Qt::ApplicationInactive);
  AppLifecycle::instance().report(Qt::ApplicationActive);
  ASSERT_TRUE(spinUntil([&] { return !row->property("isOn").toBool(); }, 20000));
}

TEST_F(SettingsPageTest, ClearingHistoryConfirmedAndRefusedOnDisk) {
  start();
  HistoryController* history = historyWithOneResult();
  ASSERT_NE(history, nullptr);
  const QString file = QDir(desktopDataDir()).filePath(JsonHistoryStore::kFileName);
  // The file is checked before the deletion, or the later check that 94.5 is gone would also pass
  // if it had never been written.
  ASSERT_TRUE(spinUntil([&] { return readFile(file).contains("94.5"); }, 20000)) << "a saved result to delete";

  press("clear-history");
  answerDialog("Cancel");
  // Gives a deletion that should not take place time to show itself before the file is read.
  settle(300);
  EXPECT_TRUE(readFile(file).contains("94.5")) << "refused: nothing deleted";
  EXPECT_EQ(history->items().size(), 1);

  press("clear-history");
  ASSERT_TRUE(spinUntil([&] { return dialog() != nullptr; }, 20000));
  EXPECT_EQ(findNamed(dialog(), "dialog-title") ? findNamed(dialog(), "dialog-title")->property("text").toString()
                                                : QString(),
            "Clear speed test history?");
  answerDialog("Delete");
  // The toast serves as the sign that the clearing has ended; the list and the file are examined
  // after it.
  ASSERT_TRUE(spinUntil([&] { return Toasts::instance().text() == "Done"; }, 20000));
  EXPECT_TRUE(history->items().isEmpty());
  EXPECT_FALSE(readFile(file).contains("94.5")) << "the result is gone from the file";
}

#ifndef _WIN32
// A clear that cannot reach the file (a file-size limit fails the write as a full disk would)
// still empties the list, and the message says it is not saved yet instead of "Done".
TEST_F(SettingsPageTest, ClearingHistoryOnAFullDiskSaysItIsNotSavedYet) {
  start();
  HistoryController* history = historyWithOneResult();
  ASSERT_NE(history, nullptr);
  // Removes any earlier message, so that the wait for a showing toast below can be ended by the
  // new one alone.
  Toasts::instance().hide();

  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit none = old;
  // Lowers the soft limit to 0 bytes, so a write that would make any file longer fails. The hard
  // limit stays as it was, which is what allows the soft one to be raised again afterwards.
  none.rlim_cur = 0;
  // A write beyond the limit also raises SIGXFSZ, which ends the process by default. Ignored, it
  // leaves the write to fail with an error the app can handle. This has to come before the limit
  // is set.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
  press("clear-history");
  // The outcome is kept in a variable and asserted once the limit is restored. The limit holds for
  // the whole process: leaving the test here with it at 0 would make the file writes of all later
  // tests fail.
  const bool asked = spinUntil([&] { return dialog() != nullptr; }, 20000);
  if (asked) answerDialog("Delete");
  const bool told = spinUntil([&] { return Toasts::instance().showing(); }, 20000);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_TRUE(asked);
  ASSERT_TRUE(told);
  EXPECT_EQ(Toasts::instance().text(), QStringLiteral("Couldn\u2019t save the history yet. Velmora will keep trying."));
  // Leaves time for a late "Done", which must not replace the message that the history is not
  // saved yet.
  settle(300);
  EXPECT_NE(Toasts::instance().text(), QStringLiteral("Done"));
  EXPECT_TRUE(history->items().isEmpty());
}
#endif

TEST_F(SettingsPageTest, ResettingUsageConfirmedAndRefusedOnDisk) {
  start();
  DesktopMeter* meter = runtime->meter();
  // A record for today, in the store's day format; the 2000 is the marker looked for in the file.
  meter->store().add(QDate::currentDate().toString("yyyy-MM-dd"), 1000, 2000, 0, 0);
  // Forces the record to disk now, so that the file can be read at once instead of after the
  // meter's next save.
  vlm::testing::run(meter->flush());
  const QString usage = QDir(desktopDataDir()).filePath("usage.json");
  const QString historyFile = QDir(desktopDataDir()).filePath(JsonHistoryStore::kFileName);
  ASSERT_TRUE(readFile(usage).contains("2000"));

  press("reset-usage");
  answerDialog("Cancel");
  EXPECT_TRUE(readFile(usage).contains("2000")) << "refused: the usage stays";

  auto* history = qobject_cast<HistoryController*>(runtime->app()->history());
  // A saved speed test gives the reset something it could wrongly delete. Without it, the last
  // check of this test would have nothing to protect.
  vlm::testing::run(history->add(
      SpeedTestResult(QDateTime::currentDateTime(), 50, 5, 20, 1, "wifi", std::nullopt, std::nullopt, 10)));
  press("reset-usage");
  answerDialog("Delete");
  ASSERT_TRUE(spinUntil([&] { return Toasts::instance().text() == "Done"; }, 20000));
  // The file stays behind as an empty object. Since readFile() gives an empty text for a missing
  // file, this comparison also shows that it was not removed.
  EXPECT_EQ(readFile(usage), "{}") << "every daily record is gone";
  EXPECT_EQ(meter->store().dayCount(), 0u);
  EXPECT_TRUE(readFile(historyFile).contains("\"download\"")) << "the speed test history is not touched";
}

TEST_F(SettingsPageTest, PrivacyAndTermsOpenTheSitesPages) {
  start();
  press("privacy-policy");
  press("terms");
  EXPECT_EQ(opened, (QStringList{siteAddress("/privacy/"), siteAddress("/terms/")}));
  // siteAddress() stands on both sides of the comparison above, so an error in it would go
  // unnoticed there. This check ties the address to a literal path.
  EXPECT_TRUE(opened[0].endsWith("/privacy/"));

  // An opener that reports failure, as when no browser can be started; the app has to say so
  // instead of staying silent.
  setUrlOpener([](const QUrl&) { return false; });
  press("terms");
  EXPECT_EQ(Toasts::instance().text(), "Couldn’t open the browser");
}

TEST_F(SettingsPageTest, UpdateSectionShowsTheRunningVersionAndTheIdleCard) {
  start();
  QObject* updates = runtime->app()->updates();
  ASSERT_NE(updates, nullptr);
  // The running version is found out after the start and is empty until then. Waiting for it first
  // keeps the comparison below from matching "Version " with nothing behind it.
  ASSERT_TRUE(spinUntil([&] { return !updates->property("currentVersion").toString().isEmpty(); }, 20000));
  ASSERT_TRUE(spinUntil(
      [&] { return text("app-version") == "Version " + updates->property("currentVersion").toString(); }, 2000));
  EXPECT_EQ(text("update-title"), "Check for updates");
  EXPECT_TRUE(shown("update-check"));
  EXPECT_FALSE(shown("update-open"));
}

TEST_F(SettingsPageTest, AStoredVersionWithMarkupIsNeitherShownNorFetchedAtStart) {
  // Must listen before the app starts, because its address is written into the stored version that
  // the app loads at start.
  vlm::testing::FetchTrap trap;
  ASSERT_TRUE(trap.listening());
  start([&] {
    // What a manifest could plant before versions were checked: newer by its first parts.
    const QJsonObject prefs{{"update.latestVersion", QStringLiteral("9.9.9") + trap.imageMarkup()},
                            {"update.latestUrl", "https://site.example/r"},
                            {"update.lastChecked", QDateTime::currentMSecsSinceEpoch()}};
    // Written straight into the preferences file, past the app's own checks, so the value is met
    // in the way a stored one would be: at loading.
    QFile f(QDir(desktopDataDir()).filePath(QString::fromLatin1(PreferencesStore::kFileName)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(prefs).toJson());
  });
  QObject* updates = runtime->app()->updates();
  ASSERT_NE(updates, nullptr);
  ASSERT_TRUE(spinUntil([&] { return !updates->property("currentVersion").toString().isEmpty(); }, 20000));
  // A fixed wait, since the test is for something that must not happen. Text taken as rich text
  // would load the image named in its markup, and the trap would count that request.
  settle(1500);
  EXPECT_EQ(trap.hits(), 0) << "the page fetched the address in the stored version";
  EXPECT_EQ(text("update-title"), "Check for updates") << "no release named by markup";
  EXPECT_FALSE(text("update-title").contains("<img"));
}

TEST_F(SettingsPageTest, LogViewerShowsExactlyWhatAReportHolds) {
  start();
  // Opens the viewer through the page's own method, so this test does not depend on the
  // "view-logs" row.
  QMetaObject::invokeMethod(page, "openLogs");
  ASSERT_TRUE(spinUntil([&] { return find("log-viewer") != nullptr; }, 20000));
  QObject* copy = find("copy-logs");
  ASSERT_NE(copy, nullptr);
  // find() is asked first because text() gives a non-empty placeholder for an absent element,
  // which would end the wait too early.
  ASSERT_TRUE(spinUntil([&] { return find("log-text") && !text("log-text").isEmpty(); }, 20000));
  const QString shownText = text("log-text");
  EXPECT_TRUE(shownText.startsWith("## Velmora bug report\nApp: Velmora "));
  EXPECT_TRUE(shownText.contains("\nDevice: "));
  EXPECT_TRUE(shownText.contains("\n## App log ("));
  EXPECT_TRUE(shownText.contains("\n## Native log ("));
  EXPECT_TRUE(copy->property("enabled").toBool());

  // Its two buttons are Tab stops that show their ring.
  for (const char* name : {"page-back", "copy-logs"}) {
    ASSERT_TRUE(vlm::testing::tabTo(context.quickWindow, QString::fromLatin1(name), 40)) << name;
    EXPECT_TRUE(vlm::testing::ringDrawn(context.quickWindow.activeFocusItem())) << name << " shows no focus ring";
  }
}

TEST_F(SettingsPageTest, CreditsPageListsLicencesWithTheVersion) {
  start();
  press("licences");
  ASSERT_TRUE(spinUntil([&] { return find("credits-page") != nullptr; }, 20000));
  QObject* credits = find("credits-page");
  EXPECT_EQ(credits->property("title").toString(), "Licences");
  ASSERT_TRUE(spinUntil([&] { return find("credits-version") != nullptr; }, 20000));
  EXPECT_TRUE(text("credits-version").startsWith("Version "));
  EXPECT_TRUE(shown("credits-version"));

  // By keys: each package is a Tab stop with its ring, and Enter opens it.
  QString package;
  // Tab is pressed up to 60 times, until the focus lands on a package. The list around the
  // packages, "licence-list", shares their prefix and has to be left out, or Enter would be
  // pressed on the list.
  for (int i = 0; i < 60 && package.isEmpty(); ++i) {
    vlm::testing::pressKey(context.quickWindow, Qt::Key_Tab);
    const QString name = vlm::testing::stopName(context.quickWindow.activeFocusItem());
    if (name.startsWith("licence-") && name != "licence-list") package = name;
  }
  ASSERT_FALSE(package.isEmpty()) << "no package takes the focus";
  auto* ring = qobject_cast<QQuickItem*>(findIn(context.quickWindow.activeFocusItem(), "focus-ring"));
  EXPECT_TRUE(ring && ring->isVisible()) << package.toStdString();
  vlm::testing::pressKey(context.quickWindow, Qt::Key_Return);
  QObject* opened = nullptr;
  // The assignment inside the condition keeps the page that was found. This local `opened` hides
  // the fixture's list of addresses.
  ASSERT_TRUE(spinUntil([&] { return (opened = find("licence-package-page")) != nullptr; }, 20000));
  // The package page's name, with the row's prefix put before it, must give the row that had the
  // focus: this proves that Enter opened that package and not, say, the first one.
  EXPECT_EQ(QStringLiteral("licence-") + opened->property("packageName").toString(), package);
  // TearDown() removes the log viewer and the credits page by name but not this page, so it is
  // deleted here.
  delete opened;
}

// The pixel size of a named text, or of the first text inside a named element; 0 when absent.
int pixelSizeOf(QObject* found) {
  if (!found) return 0;
  auto isText = [](QObject* o) {
    // Compared by class name because these Qt Quick types have no public header to cast to.
    return o->inherits("QQuickText") || o->inherits("QQuickTextEdit") || o->inherits("QQuickTextInput");
  };
  if (!isText(found)) {
    const auto items = found->findChildren<QQuickItem*>();
    auto text = std::find_if(items.begin(), items.end(), isText);
    if (text == items.end()) return 0;
    found = *text;
  }
  // A font set in points has a pixel size of -1. The caller's check for more than 0 thus catches
  // that case as well as a missing text.
  return found->property("font").value<QFont>().pixelSize();
}

// Every text of the page, of a choice sheet, of the accent dialog (its content and buttons),
// of the log viewer and of the credits page: at the system's text size when built at 1.5, and
// following it when it changes while they are shown.
TEST_F(SettingsPageTest, TheSystemTextSizeEnlargesTheTextsOfThePageItsSheetsDialogsAndFullPages) {
  // A place where texts are shown, with the way to bring it up and to put it away again. open()
  // gives null when it does not appear.
  struct Surface {
    const char* what;
    std::function<QObject*()> open;  // returns the element the texts are looked up in
    std::function<void()> close;
    std::vector<const char*> texts;
  };
  // Shared by the choice sheet's two functions: open() fills it and close() needs the same sheet,
  // so close() must follow a successful open().
  QObject* sheet = nullptr;
  // The table is built before the app starts and serves both runs. This works because the
  // functions look up the page and the other elements when called, so in the second run they find
  // the new ones.
  const Surface surfaces[] = {
      {"page",
       [&] { return page; },
       [] {},
       {"settings-title", "theme-heading", "theme-light", "app-version", "update-check", "settings-footer",
        "meter-switch"}},
      {"choice sheet",
       [&]() -> QObject* {
         sheet = findIn(find("choice-testSeconds"), "choice-testSeconds-sheet");
         if (!sheet) return nullptr;
         QMetaObject::invokeMethod(sheet, "open");
         if (!spinUntil([&] { return sheet->property("opened").toBool(); }, 20000)) return nullptr;
         return sheet->property("contentItem").value<QQuickItem*>();
       },
       [&] {
         QMetaObject::invokeMethod(sheet, "close");
         ASSERT_TRUE(spinUntil([&] { return !sheet->property("visible").toBool(); }, 20000));
       },
       {"option-label"}},
      {"accent dialog",
       [&]() -> QObject* {
         press("swatch-custom");
         if (!spinUntil([&] { return find("accent-picker") != nullptr; }, 20000)) return nullptr;
         // The title and the buttons lie outside the dialog's content item, so its parent is
         // returned; otherwise "dialog-title" and "dialog-Apply" would not be found.
         QQuickItem* content = dialog()->property("contentItem").value<QQuickItem*>();
         return content ? content->parentItem() : nullptr;
       },
       [&] { answerDialog("Cancel"); },
       {"dialog-title", "picker-hex", "picker-sample", "slider-label", "picker-hex-field", "dialog-Apply"}},
      {"log viewer",
       [&]() -> QObject* {
         QMetaObject::invokeMethod(page, "openLogs");
         if (!spinUntil([&] { return find("log-viewer") != nullptr; }, 20000)) return nullptr;
         return find("log-viewer");
       },
       [&] {
         delete find("log-viewer");
         settle();
       },
       {"page-title", "log-text"}},
      {"credits page",
       [&]() -> QObject* {
         press("licences");
         if (!spinUntil([&] { return find("credits-page") && find("licence-count"); }, 20000)) return nullptr;
         return find("credits-page");
       },
       [&] {
         delete find("credits-page");
         settle();
       },
       {"page-title", "credits-notice", "licence-count"}},
  };
  // 1.5 times, give or take the rounding of each size to whole pixels.
  auto expectScaled = [](int size, int normal, const char* name, const char* when) {
    // A size of 13 should become 19.5. Whole pixels make that 19 or 20, and both lie within the
    // 1.0 allowed, while an unscaled 13 does not.
    EXPECT_NEAR(size, normal * 1.5, 1.0) << name << " " << when;
  };

  start();
  std::map<std::string, int> normal;
  for (const Surface& s : surfaces) {
    SCOPED_TRACE(s.what);
    QObject* root = s.open();
    ASSERT_NE(root, nullptr);
    for (const char* name : s.texts) {
      // The key joins the surface and the element, because "page-title" occurs both in the log
      // viewer and on the credits page and the two may differ in size.
      normal[std::string(s.what) + name] = pixelSizeOf(findIn(root, name));
      ASSERT_GT(normal[std::string(s.what) + name], 0) << name;
    }
    // The scale changes while the surface is open, so this part tests that existing texts follow;
    // the second run tests texts built at the larger size.
    TextFit::setGlobalPlatformScale(1.5);
    settle();
    for (const char* name : s.texts) {
      expectScaled(pixelSizeOf(findIn(root, name)), normal[std::string(s.what) + name], name, "after a change");
    }
    // Back to 1.0 so that the next surface is measured at normal size. The exact comparison below
    // also shows that scaling starts from the original size: scaling the scaled size back would
    // let rounding creep in.
    TextFit::setGlobalPlatformScale(1.0);
    settle();
    for (const char* name : s.texts) {
      EXPECT_EQ(pixelSizeOf(findIn(root, name)), normal[std::string(s.what) + name]) << name << " back at 1.0";
    }
    s.close();
  }

  // The first run has to end before another is started on the same context. Its sizes in `normal`
  // are kept as the measure for the second run.
  TearDown();
  // The text scale is the middle value. It is set before start(), so the texts are built at 1.5
  // rather than changed to it.
  context.settings = {false, 1.5, false};
  start();
  for (const Surface& s : surfaces) {
    SCOPED_TRACE(s.what);
    QObject* root = s.open();
    ASSERT_NE(root, nullptr);
    for (const char* name : s.texts) {
      expectScaled(pixelSizeOf(findIn(root, name)), normal[std::string(s.what) + name], name, "at start");
    }
    s.close();
  }
}

// The maker's link sits in a line of text twice (the about card, the footer): it takes the
// room its name needs, so the words around it do not run into it, at either text size.
TEST_F(SettingsPageTest, TheCompanyLinkTakesTheRoomOfItsNameInItsLine) {
  for (double scale : {1.0, 1.5}) {
    SCOPED_TRACE(scale);
    context.settings = {false, scale, false};
    start();
    QList<QQuickItem*> links;
    for (QQuickItem* i : page->findChildren<QQuickItem*>())
      if (i->objectName() == "company-link") links << i;
    // Both places must be found; with none, the loop below would check nothing and pass.
    ASSERT_EQ(links.size(), 2);
    for (QQuickItem* link : links) {
      const auto texts = link->findChildren<QQuickItem*>();
      auto label = std::find_if(texts.begin(), texts.end(), [](QQuickItem* i) { return i->inherits("QQuickText"); });
      ASSERT_NE(label, texts.end());
      // contentWidth is the width the text really takes when drawn, which may exceed the width its
      // item was given. That difference is what this test looks for.
      const double needed = (*label)->property("contentWidth").toDouble();
      // An empty or unrendered name would need no room and satisfy every check below, so a least
      // width is asked for first.
      EXPECT_GT(needed, 20);
      EXPECT_GE(link->width() + 0.5, needed) << "the name is wider than its link";
      // The next word of the line starts after the link, not over it.
      const auto line = link->parentItem()->childItems();
      // The next sibling stands for the next words of the line. The last item of a line has no
      // such neighbour and is skipped.
      const qsizetype at = line.indexOf(link);
      if (at + 1 < line.size()) {
        // With a link at 100 and a name 60 wide, the next item may begin at 159.5 or later; half a
        // pixel is allowed for rounding.
        EXPECT_GE(line[at + 1]->x() + 0.5, link->x() + needed);
      }
    }
    // Ends this turn's run before the loop starts another. The framework calls TearDown() once
    // more after the last turn.
    TearDown();
  }
}

// A large text size in a narrow window: a choice sheet's long label wraps inside its row, and
// the row grows to hold it.
TEST_F(SettingsPageTest, AChoiceSheetRowGrowsToHoldItsWrappedLabel) {
  context.settings = {false, 2.0, false};
  // Narrowed before the start, so the page and its sheet are laid out at this width from the
  // beginning.
  context.quickWindow.resize(360, 760);
  start();
  QObject* sheet = findIn(find("choice-testSeconds"), "choice-testSeconds-sheet");
  ASSERT_NE(sheet, nullptr);
  QMetaObject::invokeMethod(sheet, "open");
  ASSERT_TRUE(spinUntil([&] { return sheet->property("opened").toBool(); }, 20000));
  auto* row = qobject_cast<QQuickItem*>(findIn(sheet->property("contentItem").value<QQuickItem*>(), "option-0"));
  ASSERT_NE(row, nullptr);
  auto* label = qobject_cast<QQuickItem*>(findIn(row, "option-label"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->property("text").toString(), "Quick · 6 s per direction");
  // Makes sure that the case really arises: a label that fitted on one line would pass the checks
  // below without proving that the row grows.
  EXPECT_GT(label->property("lineCount").toInt(), 1) << "wrapped at this size";
  const QRectF box = label->mapRectToItem(row, QRectF(0, 0, label->width(), label->height()));
  // The 24 is the margin the text must keep from the row's right end. In a row 360 wide, the
  // widest line has to end by 336.5, rounding included.
  EXPECT_LE(box.left() + label->property("contentWidth").toDouble(), row->width() - 24 + 0.5) << "inside the row";
  EXPECT_GE(box.top(), 0);
  EXPECT_LE(box.bottom(), row->height() + 0.5) << "the row holds every line";
  QMetaObject::invokeMethod(sheet, "close");
  ASSERT_TRUE(spinUntil([&] { return !sheet->property("visible").toBool(); }, 20000));
}

// ---- Keyboard and assistive technology ----------------------------------------------------

TEST_F(SettingsPageTest, TabReachesEveryRowInPageOrderAndThePageScrollsToTheFocusedOne) {
  start();
  QQuickItem* scroller = item("settings-scroller");
  ASSERT_NE(scroller, nullptr);
  QStringList outOfView;
  const QStringList stops = vlm::testing::tabCycle(context.quickWindow, 150, [&](QQuickItem* focused) {
    // Tab also passes through the parts of the window outside the page, such as the navigation;
    // those do not scroll with it and are left out.
    if (!page->isAncestorOf(focused)) return;
    const QRectF r = focused->mapRectToItem(scroller, QRectF(0, 0, focused->width(), focused->height()));
    // In the scroller's coordinates the visible part runs from 0 to its height. A row with its top
    // at -10 is cut off above and is noted; half a pixel is tolerated.
    if (r.top() < -0.5 || r.bottom() > scroller->height() + 0.5) outOfView << vlm::testing::stopName(focused);
  });
  std::printf("settings Tab order: %s\n", qPrintable(stops.join(QStringLiteral(" > "))));
  const char* rows[] = {
      "theme-system",       "theme-light",      "theme-dark",      "swatch-0",        "swatch-custom",
      "meter-switch",       "choice-meterBits", "choice-iconMode", "launch-at-login", "choice-testUnit",
      "choice-testSeconds", "warn-on-mobile",   "licences",        "share-app",       "donate",
      "report-bug",         "request-feature",  "view-logs",       "privacy-policy",  "terms",
      "clear-history",      "reset-usage"};
  // Starts at -1 so that a first row at index 0 still counts as coming later. Just the relative
  // order is compared, so other stops, such as the swatches between the first and the custom one,
  // may lie in between.
  qsizetype previous = -1;
  for (const char* row : rows) {
    const qsizetype at = stops.indexOf(QLatin1String(row));
    EXPECT_GE(at, 0) << row << " is a Tab stop";
    // A missing row has been reported already. Skipping it keeps its -1 out of `previous`, so the
    // order of the remaining rows is still judged properly.
    if (at < 0) continue;
    EXPECT_GT(at, previous) << row << " comes in the page's order";
    previous = at;
  }
  EXPECT_TRUE(outOfView.isEmpty()) << "focused out of view: " << outOfView.join(", ").toStdString();
}

TEST_F(SettingsPageTest, EveryStopOfThePageShowsItsFocusRing) {
  start();
  QStringList unmarked;
  const QStringList stops = vlm::testing::tabCycle(context.quickWindow, 150, [&](QQuickItem* focused) {
    if (page->isAncestorOf(focused) && !vlm::testing::ringDrawn(focused)) unmarked << vlm::testing::stopName(focused);
  });
  // Proves that the walk really went through the page. Without a single stop inside it, the list
  // of unmarked stops would be empty and the test would pass for nothing.
  ASSERT_TRUE(stops.contains(QStringLiteral("meter-switch"))) << stops.join(", ").toStdString();
  EXPECT_TRUE(unmarked.isEmpty()) << "focused without a ring to see: " << unmarked.join(", ").toStdString();
}

TEST_F(SettingsPageTest, AChoiceSheetAnswersArrowsEnterAndEscape) {
  start();
  ASSERT_TRUE(vlm::testing::tabTo(context.quickWindow, "choice-testUnit"));
  QObject* sheet = find("choice-testUnit-sheet");
  ASSERT_NE(sheet, nullptr);
  // Asks for the focus item on each call, so it can be reused after every key press.
  auto focusedName = [&] { return vlm::testing::stopName(context.quickWindow.activeFocusItem()); };

  vlm::testing::pressKey(context.quickWindow, Qt::Key_Return);
  ASSERT_TRUE(spinUntil([&] { return sheet->property("opened").toBool(); }, 20000)) << "Enter opens the sheet";
  EXPECT_EQ(focusedName(), "option-0") << "the current option takes the focus";
  vlm::testing::pressKey(context.quickWindow, Qt::Key_Down);
  EXPECT_EQ(focusedName(), "option-1");
  QQuickItem* focused = context.quickWindow.activeFocusItem();
  auto* ring = qobject_cast<QQuickItem*>(findIn(focused, "focus-ring"));
  EXPECT_TRUE(ring && ring->isVisible()) << "the focused option shows its ring";
  vlm::testing::pressKey(context.quickWindow, Qt::Key_Down);
  EXPECT_EQ(focusedName(), "option-1") << "the last option keeps the focus";
  vlm::testing::pressKey(context.quickWindow, Qt::Key_Return);
  ASSERT_TRUE(spinUntil([&] { return !sheet->property("visible").toBool(); }, 20000)) << "Enter chooses and closes";
  // The sheet's second option, index 1, stands for Mbs. Moving the focus with the arrows chose
  // nothing yet; Enter did.
  EXPECT_EQ(settings->testUnit(), TestUnit::Mbs);
  EXPECT_EQ(focusedName(), "choice-testUnit") << "the focus returns to the row";

  vlm::testing::pressKey(context.quickWindow, Qt::Key_Space);
  ASSERT_TRUE(spinUntil([&] { return sheet->property("opened").toBool(); }, 20000)) << "Space opens the sheet";
  // Opened again, the sheet puts the focus on the option now in use, not on the first one. Moving
  // up and then pressing Escape therefore leaves a different option focused than the one kept.
  EXPECT_EQ(focusedName(), "option-1");
  vlm::testing::pressKey(context.quickWindow, Qt::Key_Up);
  EXPECT_EQ(focusedName(), "option-0");
  vlm::testing::pressKey(context.quickWindow, Qt::Key_Escape);
  ASSERT_TRUE(spinUntil([&] { return !sheet->property("visible").toBool(); }, 20000)) << "Escape closes";
  EXPECT_EQ(settings->testUnit(), TestUnit::Mbs) << "closing chooses nothing";
  EXPECT_EQ(focusedName(), "choice-testUnit");
}

TEST_F(SettingsPageTest, AssistiveTechnologyHearsTheHeadingAndOneNamedControlPerRow) {
  start();
  EXPECT_EQ(vlm::testing::accessibleHeadings(page), QStringList{QStringLiteral("Settings")});
  // Every control that can be pressed or toggled has a name.
  QStringList nameless;
  vlm::testing::forEachAccessible(vlm::testing::accessibleOf(page), [&](QAccessibleInterface* a) {
    // Hidden elements stay in the accessible tree but are not offered to the user, so a missing
    // name does not matter for them.
    if (a->state().invisible || !vlm::testing::isPressable(a)) return;
    if (a->text(QAccessible::Name).trimmed().isEmpty())
      nameless << QString::fromLatin1(a->object() ? a->object()->metaObject()->className() : "?");
  });
  EXPECT_TRUE(nameless.isEmpty()) << "controls without a name: " << nameless.join(", ").toStdString();
  // A switch row is one button, on or off, named by the row's title, with nothing inside it to
  // press; a plain row is a button too (not a list item).
  for (const char* key : {"meter-switch", "warn-on-mobile", "launch-at-login"}) {
    QAccessibleInterface* row = vlm::testing::accessibleOf(find(key));
    ASSERT_NE(row, nullptr) << key;
    EXPECT_EQ(row->role(), QAccessible::Button) << key;
    EXPECT_TRUE(row->state().checkable) << key;
    // The accessible state holds `checked` as a one-bit integer; it is made a bool to compare with
    // the row's own property.
    EXPECT_EQ(bool(row->state().checked), find(key)->property("isOn").toBool()) << key;
    EXPECT_EQ(row->text(QAccessible::Name), find(key)->property("title").toString()) << key;
    int inner = 0;
    vlm::testing::forEachAccessible(row,
                                    [&](QAccessibleInterface* a) { inner += vlm::testing::isPressable(a) ? 1 : 0; });
    EXPECT_EQ(inner, 0) << key << " holds a second control";
  }
  for (const char* key : {"clear-history", "choice-testUnit", "licences"})
    EXPECT_EQ(vlm::testing::accessibleOf(find(key))->role(), QAccessible::Button) << key;
}

TEST_F(SettingsPageTest, PageShortcutsWorkRightAfterADialogAnsweredWithTheMouse) {
  start();
  QQuickItem* scroller = item("settings-scroller");
  // Scrolls to the end: the largest contentY is the content's height less the visible height, so
  // 2000 of content in a view of 700 gives 1300. The row must be on screen because a real click
  // follows.
  scroller->setProperty("contentY", scroller->property("contentHeight").toReal() - scroller->height());
  settle(100);
  QQuickItem* row = item("clear-history");
  ASSERT_NE(row, nullptr);
  // A real click, since press() would leave the focus where it was, and this test is about where
  // the focus goes.
  QTest::mouseClick(&context.quickWindow, Qt::LeftButton, {},
                    row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
  // Answered with the mouse as well. If closing the dialog left the focus nowhere useful, the key
  // presses below would not reach the shell's shortcuts.
  answerDialog("Cancel", true);
  vlm::testing::pressKey(context.quickWindow, Qt::Key_3, Qt::ControlModifier);
  EXPECT_EQ(shell->property("currentIndex").toInt(), 2) << "Ctrl+3 shows the usage page";
  vlm::testing::pressKey(context.quickWindow, Qt::Key_5, Qt::ControlModifier);
  EXPECT_EQ(shell->property("currentIndex").toInt(), 4);
}

// ---- Drawing ------------------------------------------------------------------------------

double colourDistance(const QColor& a, const QColor& b) {
  // The sum of the three channels' differences, from 0 for equal colours to 765 for black against
  // white; alpha is ignored. Orange (255, 109, 0) against white gives 0 + 146 + 255 = 401.
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

TEST_F(SettingsPageTest, AChoiceSheetDimsTheWholeWindowSidebarIncluded) {
  start();
  settle(300);
  const QImage before = context.quickWindow.grabWindow();
  QObject* sheet = find("choice-testUnit-sheet");
  ASSERT_NE(sheet, nullptr);
  press("choice-testUnit");
  // The position runs from 0, closed, to 1, fully in. A picture taken earlier would catch the
  // dimming halfway.
  ASSERT_TRUE(spinUntil([&] { return sheet->property("position").toReal() >= 1.0; }, 20000));
  settle(100);
  const QImage after = context.quickWindow.grabWindow();
  const int w = before.width();
  const double left = sheet->property("x").toReal();
  const double right = left + sheet->property("width").toReal();
  // Leaves room for the test point 8 pixels left of the sheet's band and keeps it apart from the
  // sidebar's point at 4.
  ASSERT_GT(left, 40) << "the sheet is narrower than the window";
  // Above the sheet: the sidebar, the page on both sides of the sheet's band, and the band.
  const struct {
    const char* where;
    int x;
  } points[] = {{"sidebar", 4},
                {"left of the sheet", int(left) - 8},
                {"over the sheet", w / 2},
                {"right of the sheet", int(right) + 8},
                {"window's right edge", w - 4}};
  for (const auto& p : points) {
    // The same pixel before and after, 150 below the top and above the sheet, so any difference
    // comes from the dimming alone.
    const QColor was = before.pixelColor(p.x, 150);
    const QColor now = after.pixelColor(p.x, 150);
    // Black laid over the window at 35 % leaves 65 % of each channel: 200 becomes 130, and 6
    // either way is allowed. On a black pixel this proves little, as 0 stays 0, so it is the
    // lighter points that show the dimming.
    for (const auto& [a, b] : {std::pair{was.red(), now.red()}, {was.green(), now.green()}, {was.blue(), now.blue()}})
      EXPECT_NEAR(b, a * 0.65, 6) << p.where << ": " << was.name().toStdString() << " dimmed to "
                                  << now.name().toStdString();
  }
  vlm::testing::pressKey(context.quickWindow, Qt::Key_Escape);
  ASSERT_TRUE(spinUntil([&] { return !sheet->property("visible").toBool(); }, 20000));
}

TEST_F(SettingsPageTest, AnAvailableUpdateFillsTheIconBoxInTheLightTheme) {
  start([] {
    QFile f(QDir(desktopDataDir()).filePath(QString::fromLatin1(PreferencesStore::kFileName)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Mode 1 is the light theme, as asserted after the start. The stored release is far above the
    // running version, so the card offers it from the preferences without asking a site.
    f.write(R"({"themeMode":1,"update.latestVersion":"99.0.0","update.latestUrl":"https://site.example/r",)"
            R"("update.lastChecked":)" +
            QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + "}");
  });
  ASSERT_EQ(settings->themeMode(), ThemeMode::Light);
  ASSERT_TRUE(spinUntil([&] { return text("update-title").contains("is available"); }, 20000))
      << text("update-title").toStdString();
  QQuickItem* box = item("update-icon-box");
  ASSERT_NE(box, nullptr);
  // Into view, and the change of look over.
  QQuickItem* scroller = item("settings-scroller");
  // Maps the box into the scroller's content and scrolls there less 100, so that the box comes to
  // lie 100 pixels below the top, inside the grabbed picture.
  scroller->setProperty("contentY", box->mapToItem(scroller->childItems().value(0), QPointF(0, 0)).y() - 100);
  // The card's look changes with an animation; a picture taken during it would show a colour
  // between the two.
  settle(AppTheme::kPopInMs + 200);
  const QImage image = context.quickWindow.grabWindow();
  const QRectF r = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
  // Taken 5 pixels inside the left edge, to hit the box's fill and not the icon in its middle. The
  // card's colour is taken 4 pixels outside the same edge.
  const QColor inside = image.pixelColor(int(r.left()) + 5, int(r.center().y()));
  const QColor card = image.pixelColor(int(r.left()) - 4, int(r.center().y()));
  // The two limits work together: the box must stand out clearly from the card, and its colour
  // must be close to the theme's big fill rather than just any other colour.
  EXPECT_GT(colourDistance(inside, card), 120)
      << "the box " << inside.name().toStdString() << " on the card " << card.name().toStdString();
  EXPECT_LT(colourDistance(inside, AppTheme::instance().property("bigFill").value<QColor>()), 60)
      << "filled with the big fill";
}

TEST_F(SettingsPageTest, TheCheckingSpinnerSitsAtTheEndOfTheUpdateCardsRow) {
  // A site that takes the connection and never answers keeps the check running.
  QTcpServer silent;
  // Listens on a port the system picks, so that parallel runs do not collide; the port goes into
  // the checker's address below.
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  // The accepted sockets are kept open and left unanswered. Closing them would end the check with
  // an error, and the spinner would go.
  QList<QTcpSocket*> held;
  QObject::connect(&silent, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* s = silent.nextPendingConnection()) held << s;
  });
  start();
  // This checker has preferences of its own in a temporary directory, so it neither reads nor
  // changes those of the running app.
  QTemporaryDir prefsDir;
  PreferencesStore prefs(prefsDir.path());
  vlm::testing::run(prefs.load());
  UpdateCheckerOptions o;
  o.fetch.siteUrl = QStringLiteral("https://127.0.0.1:%1").arg(silent.serverPort());
  // Both timeouts are far longer than the test's own waits, so the check cannot give up while the
  // spinner is being measured.
  o.fetch.connectTimeout = std::chrono::minutes(2);
  o.fetch.responseTimeout = std::chrono::minutes(2);
  o.makeInstaller = [] { return std::nullopt; };
  o.runningVersion = []() -> QCoro::Task<RunningVersion> { co_return RunningVersion{"1.0.0", "1"}; };
  UpdateChecker checker(prefs, o);
  vlm::testing::run(checker.init());
  QObject* section = find("update-section");
  ASSERT_NE(section, nullptr);
  // The page's card is pointed at this checker instead of the app's. The checker is local to the
  // test, so the card must let go of it before the test ends.
  section->setProperty("checker", QVariant::fromValue(&checker));
  checker.check(false);
  ASSERT_TRUE(spinUntil([&] { return shown("update-spinner"); }, 20000)) << text("update-title").toStdString();

  // One row: the spinner centred on it at its end. Two rows (a narrow card at a large text
  // size): below the texts, at the end.
  const struct {
    QSize size;
    double textScale;
    bool oneRow;
  } cases[] = {{{1120, 760}, 1.0, true}, {{420, 760}, 1.0, true}, {{420, 760}, 2.0, false}};
  // The second case shows that a narrow window alone does not break the row; it takes the double
  // text size as well to push the spinner below the texts.
  for (const auto& k : cases) {
    TextFit::setGlobalPlatformScale(k.textScale);
    context.quickWindow.resize(k.size);
    settle(300);
    const std::string at = std::to_string(k.size.width()) + " wide at text size " + std::to_string(k.textScale);
    QQuickItem* card = item("update-card");
    QQuickItem* spinner = item("update-spinner");
    QQuickItem* texts = item("update-detail");
    ASSERT_TRUE(card && spinner && texts) << at;
    ASSERT_TRUE(spinner->isVisible()) << at;
    const QRectF c = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
    const QRectF sp = spinner->mapRectToScene(QRectF(0, 0, spinner->width(), spinner->height()));
    const QRectF t = texts->mapRectToScene(QRectF(0, 0, texts->width(), texts->height()));
    const double contentRight = c.right() - card->property("rightPadding").toReal();
    EXPECT_NEAR(sp.right(), contentRight, 1.0) << at << ": the spinner ends where the card's content ends";
    EXPECT_GT(sp.width(), 10) << at;
    ASSERT_EQ(card->property("oneRow").toBool(), k.oneRow) << at;
    if (k.oneRow) {
      // The middle of the area inside the paddings, which is the card's own middle just when both
      // paddings are equal. With the top at 100, a height of 80 and paddings of 16, it is 100 + 16
      // + 48 / 2 = 140.
      const double contentMiddle =
          c.top() + card->property("topPadding").toReal() +
          (c.height() - card->property("topPadding").toReal() - card->property("bottomPadding").toReal()) / 2;
      EXPECT_NEAR(sp.center().y(), contentMiddle, 1.0) << at << ": on the row's middle";
      EXPECT_GE(sp.left(), t.right()) << at << ": beside the texts";
    } else {
      EXPECT_GE(sp.top(), t.bottom()) << at << ": below the texts";
    }
  }
  // Takes the checker away from the card before it is destroyed at the end of the test, since the
  // page lives on until TearDown().
  section->setProperty("checker", QVariant::fromValue(static_cast<UpdateChecker*>(nullptr)));
  // The sockets are children of the server; deleting one removes it from its parent, so the server
  // does not delete it a second time.
  qDeleteAll(held);
}

}  // namespace
