// The system's brightness, text size and motion setting as the engine hands them to the app:
// the first frame already shows the theme asked for, and later changes reach the theme (with
// its 450 ms animation), the text scale QML binds to and the app's motion rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "app.h"
#include "app_runtime.h"
#include "core/animation_scope.h"
#include "core/app_lifecycle.h"
#include "core/theme.h"
#include "coro_test.h"
#include "shell_support.h"
#include "widgets/text_fit.h"

using namespace vlm::app;

namespace {

class SystemSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The theme, the text scale and the motion rule are process-wide: start from defaults.
    AppTheme::instance().setSystemDark(false);
    AppTheme::instance().setThemeMode(ThemeMode::System);
    AppTheme::instance().finishAnimation();
    TextFit::setGlobalPlatformScale(1.0);
    AppLifecycle::instance().setReducedMotion(false);
  }
  void TearDown() override {
    runtime.reset();
    qunsetenv("VELMORA_DEV_THEME");
    qunsetenv("VELMORA_DEV_TEXT_SCALE");
  }
  void start() {
    runtime = std::make_unique<AppRuntime>(&context);
    runtime->initUiBinding();
    ASSERT_TRUE(runtime->showRoot());
  }
  // The very first picture of the root, before any event has been handled.
  QColor firstFrameCentre() {
    const QImage image = context.quickWindow.grabWindow();
    EXPECT_FALSE(image.isNull());
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
  }
  void spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  // The page background: the colour the window clears to.
  QColor pageColour() const { return runtime->root()->window()->color(); }

  vlm::testing::FakeAppContext context;
  std::unique_ptr<AppRuntime> runtime;
};

TEST_F(SystemSettingsTest, TheFirstFrameOfADarkStartIsDark) {
  struct Case {
    const char* what;
    bool systemDark;
    const char* forcedTheme;  // the developer override, as tools/screenshot --theme sets it
    bool dark;
  };
  const Case cases[] = {
      {"system dark, mode system", true, nullptr, true},
      {"forced dark on a light system", false, "dark", true},
      {"forced light on a dark system", true, "light", false},
      {"system light", false, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    if (c.forcedTheme) qputenv("VELMORA_DEV_THEME", c.forcedTheme);
    context.settings = {c.systemDark, 1.0, false};
    start();
    EXPECT_EQ(AppTheme::instance().dark(), c.dark);
    EXPECT_FALSE(AppTheme::instance().animating()) << "the start shows its theme at once";
    const QColor centre = firstFrameCentre();
    if (c.dark) {
      EXPECT_LT(centre.lightness(), 40) << centre.name().toStdString();
    } else {
      EXPECT_GT(centre.lightness(), 200) << centre.name().toStdString();
    }
    // The page background (the colour the window clears to) is the theme's, with no lag of its own.
    EXPECT_EQ(pageColour(), AppTheme::instance().pageBackground());
    TearDown();
  }
}

TEST_F(SystemSettingsTest, ChangesAtRunTimeReachTheThemeTheTextScaleAndTheMotionRule) {
  start();
  QQmlComponent probe(runtime->qmlEngine());
  probe.setData("import QtQuick\nimport Velmora\nQtObject { property real scale: TextFit.platformScale }", QUrl());
  std::unique_ptr<QObject> binding(probe.create());
  ASSERT_TRUE(binding) << probe.errorString().toStdString();
  ASSERT_FALSE(AppTheme::instance().dark());
  const QColor light = pageColour();

  context.changeSystemSettings({true, 1.5, true});
  EXPECT_TRUE(AppTheme::instance().animating()) << "a change of brightness animates";
  EXPECT_DOUBLE_EQ(binding->property("scale").toDouble(), 1.5) << "QML bindings follow the text size";
  EXPECT_TRUE(AppLifecycle::instance().reducedMotion());
  spin(200);
  const QColor midway = pageColour();
  EXPECT_NE(midway, light);
  EXPECT_GT(midway.lightness(), 0) << "still on the way at 200 ms of 450";
  spin(500);
  EXPECT_FALSE(AppTheme::instance().animating());
  EXPECT_TRUE(AppTheme::instance().dark());
  EXPECT_EQ(pageColour(), QColor(Qt::black));

  context.changeSystemSettings({false, 1.0, false});
  EXPECT_DOUBLE_EQ(binding->property("scale").toDouble(), 1.0);
  EXPECT_FALSE(AppLifecycle::instance().reducedMotion());
  spin(600);
  EXPECT_FALSE(AppTheme::instance().dark());
  EXPECT_EQ(pageColour(), light);
}

// The pixel size of a named text (or the first text inside a named element), 0 when absent.
int pixelSizeOf(QObject* root, const char* name) {
  QObject* found = vlm::testing::findNamed(root, QString::fromLatin1(name));
  if (!found) return 0;
  if (!found->inherits("QQuickText")) {
    const auto items = found->findChildren<QQuickItem*>();
    auto text = std::find_if(items.begin(), items.end(), [](QQuickItem* i) { return i->inherits("QQuickText"); });
    if (text == items.end()) return 0;
    found = *text;
  }
  return found->property("font").value<QFont>().pixelSize();
}

TEST_F(SystemSettingsTest, TheSystemTextSizeEnlargesTheTextsOfTheShellAndTheLivePage) {
  // A plain text, a tabular figure, a rolling speed, a wrapped line, the sidebar's title and
  // the network pill: each follows the text size, at start and when it changes.
  const char* texts[] = {"sidebar-today", "sidebar-rx",    "live-download-speed",  "meter-card-title",
                         "nav-Live",      "live-net-pill", "usage-tile-wifi-split"};
  context.settings = {false, 1.0, false};
  start();
  context.quickWindow.show();
  QObject* root = runtime->root();
  ASSERT_TRUE(vlm::testing::spinUntil([&] { return pixelSizeOf(root, "meter-card-title") > 0; }));
  std::map<std::string, int> normal;
  for (const char* name : texts) {
    normal[name] = pixelSizeOf(root, name);
    ASSERT_GT(normal[name], 0) << name;
  }
  auto expectLarger = [&](const char* when) {
    for (const char* name : texts) {
      const int large = pixelSizeOf(root, name);
      // 1.5 times, give or take the rounding of each size to whole pixels.
      EXPECT_NEAR(large, normal[name] * 1.5, 1.0) << name << " " << when;
    }
  };
  // Texts without a style of their own (tooltips, menus) take the application's font.
  const int normalBase = QGuiApplication::font().pixelSize();
  ASSERT_GT(normalBase, 0);
  context.changeSystemSettings({false, 1.5, false});
  QCoreApplication::processEvents();
  expectLarger("after a change");
  EXPECT_NEAR(QGuiApplication::font().pixelSize(), normalBase * 1.5, 1.0) << "the application font after a change";
  context.changeSystemSettings({false, 1.0, false});
  QCoreApplication::processEvents();
  for (const char* name : texts) EXPECT_EQ(pixelSizeOf(root, name), normal[name]) << name << " back at 1.0";
  EXPECT_EQ(QGuiApplication::font().pixelSize(), normalBase) << "the application font back at 1.0";

  runtime.reset();
  context.settings = {false, 1.5, false};
  start();
  context.quickWindow.show();
  root = runtime->root();
  ASSERT_TRUE(vlm::testing::spinUntil([&] { return pixelSizeOf(root, "meter-card-title") > 0; }));
  expectLarger("at start");
  EXPECT_NEAR(QGuiApplication::font().pixelSize(), normalBase * 1.5, 1.0) << "the application font at start";
}

TEST_F(SystemSettingsTest, AForcedTextSizeHoldsAgainstTheSystemsAndANonsenseOneIsIgnored) {
  struct Case {
    const char* forced;  // VELMORA_DEV_TEXT_SCALE, as tools/screenshot --env sets it
    double atStart;      // with the system at 1.25
    double afterChange;  // after the system changed to 2.0
  };
  const Case cases[] = {{"1.5", 1.5, 1.5}, {"9", 1.25, 2.0}, {"large", 1.25, 2.0}, {"0", 1.25, 2.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.forced);
    SetUp();
    qputenv("VELMORA_DEV_TEXT_SCALE", c.forced);
    context.settings = {false, 1.25, false};
    start();
    EXPECT_DOUBLE_EQ(TextFit::globalPlatformScale(), c.atStart);
    context.changeSystemSettings({false, 2.0, false});
    EXPECT_DOUBLE_EQ(TextFit::globalPlatformScale(), c.afterChange);
    TearDown();
  }
}

TEST_F(SystemSettingsTest, ReducedMotionStopsAmbientMotion) {
  start();
  AmbientMotion scope;
  AppLifecycle::instance().report(Qt::ApplicationActive);
  ASSERT_TRUE(scope.tickersEnabled());
  context.changeSystemSettings({false, 1.0, true});
  EXPECT_FALSE(scope.tickersEnabled());
  context.changeSystemSettings({false, 1.0, false});
  EXPECT_TRUE(scope.tickersEnabled());
}

}  // namespace
