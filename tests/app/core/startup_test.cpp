// Start-up: the fixed order of its steps, each finished before the next, and the log's first
// lines (with the damaged-preferences warning right after the start line).
#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>

#include "app.h"
#include "app_fonts.h"
#include "app_runtime.h"
#include "core/app_log.h"
#include "coro_test.h"
#include "core/data_dir.h"
#include "core/shutdown.h"
#include "shell_support.h"

using namespace vlm::app;

namespace {

TEST(StartupTest, StepsRunInOrderEachFinishedBeforeTheNext) {
  QStringList log;
  auto sync = [&log](const char* name) { return [&log, name] { log << name; }; };
  auto slow = [&log](const char* name) {
    return [&log, name]() -> QCoro::Task<> {
      log << QString(name) + ":begin";
      co_await QCoro::sleepFor(std::chrono::milliseconds(3));
      log << QString(name) + ":end";
    };
  };
  StartupSteps s;
  s.registerFontLicenses = sync("licences");
  s.initUiBinding = sync("ui");
  s.requestEdgeToEdge = sync("edge");
  s.initLog = slow("log");
  s.checkPreferencesFile = slow("check");
  s.loadPreferences = slow("prefs");
  s.initCrashReporting = slow("crash");
  s.openHistory = slow("history");
  s.initMeter = slow("meter");
  s.showRoot = sync("root");
  vlm::testing::run(runStartup(s));
  EXPECT_EQ(log, (QStringList{"licences", "ui", "edge", "log:begin", "log:end", "check:begin", "check:end",
                              "prefs:begin", "prefs:end", "crash:begin", "crash:end", "history:begin", "history:end",
                              "meter:begin", "meter:end", "root"}));
}

// The UI binding resolves the root's code ahead, off the UI thread, but builds nothing of it:
// until the root is shown the window holds no item and no controller exists.
TEST(StartupTest, TheUiBindingPreparesTheRootsTypesWithoutBuildingIt) {
  vlm::testing::FakeAppContext context;
  AppRuntime runtime(&context);
  runtime.initUiBinding();
  ASSERT_TRUE(vlm::testing::spinUntil([&] { return runtime.rootTypesReady(); }, 30000));
  EXPECT_TRUE(context.quickWindow.contentItem()->childItems().isEmpty());
  EXPECT_EQ(runtime.app(), nullptr);
  EXPECT_FALSE(runtime.started());

  ASSERT_TRUE(runtime.showRoot());
  ASSERT_NE(runtime.root(), nullptr);
  EXPECT_EQ(runtime.root()->parentItem(), context.quickWindow.contentItem());
  EXPECT_NE(runtime.root()->findChild<QObject*>(QStringLiteral("home-shell")), nullptr);
}

// What a layout builds by its size (the shell's navigation, a page's columns) is built once,
// for the window's size: never first for a zero-sized root and then again.
TEST(StartupTest, TheRootIsMadeAtTheSizeItIsShownAt) {
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData(R"(
import QtQuick
Item {
    property var built: []
    Repeater {
        model: parent.width >= 800 ? 1 : 0
        delegate: Item { Component.onCompleted: built.push("wide") }
    }
    Repeater {
        model: parent.width < 800 ? 1 : 0
        delegate: Item { Component.onCompleted: built.push("narrow") }
    }
}
)",
                    QUrl());
  struct Case {
    QSizeF size;
    const char* built;
  } cases[] = {{{1120, 760}, "wide"}, {{420, 760}, "narrow"}};
  for (const Case& c : cases) {
    std::unique_ptr<QObject> root(createSized(component, c.size));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* item = qobject_cast<QQuickItem*>(root.get());
    EXPECT_EQ(item->size(), c.size);
    EXPECT_EQ(root->property("built").toStringList().join(", ").toStdString(), c.built);
  }
}

TEST(StartupTest, FontLicencesListManropeThenOutfitWithTheirTexts) {
  LicenseRegistry registry;
  registerFontLicenses(registry);
  const auto entries = registry.entries();
  ASSERT_EQ(entries.size(), 2);
  EXPECT_EQ(entries[0].packages, QStringList{"Manrope"});
  EXPECT_EQ(entries[1].packages, QStringList{"Outfit"});
  for (const auto& e : entries) {
    EXPECT_TRUE(e.text.contains("SIL OPEN FONT LICENSE")) << e.packages.first().toStdString();
    EXPECT_TRUE(e.text.contains('\n')) << "line breaks kept";
  }
  EXPECT_TRUE(loadBundledFonts());
}

// Windows' font loader takes TrueType and OpenType data only: a web font there is refused and
// its text falls back to a serif face. Every bundled font is read the way that loader sees it.
TEST(StartupTest, EveryBundledFontIsTrueTypeOrOpenTypeAndGivesItsFamily) {
  ASSERT_TRUE(loadBundledFonts());
  QDirIterator files(QStringLiteral(":/assets/fonts"), QDir::Files, QDirIterator::Subdirectories);
  int fonts = 0;
  while (files.hasNext()) {
    const QString path = files.next();
    if (path.endsWith(QLatin1String(".txt"))) continue;
    ++fonts;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray tag = file.read(4);
    const bool sfnt = tag == QByteArray("\x00\x01\x00\x00", 4) || tag == "OTTO" || tag == "true";
    EXPECT_TRUE(sfnt) << path.toStdString() << " starts with " << tag.toHex().toStdString();
  }
  EXPECT_GT(fonts, 0);
  const QStringList families = QFontDatabase::families();
  for (const char* family : {"Manrope", "Outfit", "Manrope Tabular", "Outfit Tabular"}) {
    EXPECT_TRUE(families.contains(QLatin1String(family))) << family;
  }
}

// The Windows program runs its own message loop, so Qt never announces the quit there; the app's
// end does, once. Where Qt's loop ended first, its announcement is the only one.
TEST(StartupTest, TheQuitIsAnnouncedOnceWhetherOrNotQtsLoopAnnouncedIt) {
  for (const bool qtAnnounced : {false, true}) {
    SCOPED_TRACE(qtAnnounced ? "Qt's loop ended first" : "a host's own loop ended");
    QuitAnnouncer announcer;
    QSignalSpy heard(QCoreApplication::instance(), &QCoreApplication::aboutToQuit);
    if (qtAnnounced) QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    announcer.announceUnlessHeard();
    announcer.announceUnlessHeard();
    EXPECT_EQ(heard.count(), 1);
  }
}

TEST(StartupTest, TheLogStartsWithTheStartLineThenTheDamagedSettingsWarning) {
  const QString folder = desktopDataDir();
  QDir().mkpath(folder);
  QFile bad(QDir(folder).filePath(kPreferencesFileName));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("{ not json");
  bad.close();

  vlm::testing::FakeAppContext context;
  AppRuntime runtime(&context);
  StartupSteps steps = runtime.steps();
  vlm::testing::run(steps.initLog());
  vlm::testing::run(steps.checkPreferencesFile());
  const QStringList lines = AppLog::instance().lines();
  ASSERT_GE(lines.size(), 2);
  EXPECT_TRUE(lines[0].endsWith(" I App start (release)")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].endsWith(" W Settings file was damaged: kept aside, settings reset")) << lines[1].toStdString();
  const QStringList aside = QDir(folder).entryList({QString(kPreferencesFileName) + ".damaged-*"});
  ASSERT_EQ(aside.size(), 1);
  EXPECT_TRUE(QRegularExpression("\\.damaged-\\d{13}$").match(aside[0]).hasMatch());
  AppLog::instance().removeHooks();
}

}  // namespace
