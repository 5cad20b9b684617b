// The elements as pages use them from QML: tabular figures, the chart's label for assistive
// technology, keyboard activation, the ambient icon colour, the link's style, the VPN icon.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "app.h"
#include "app_fonts.h"
#include "coro_test.h"
#include "messages.h"
#include "core/easing.h"
#include "core/frame_pacing.h"
#include "core/theme.h"
#include "widgets/app_icon.h"
#include "widgets/charts.h"
#include "widgets/text_fit.h"

using namespace vlm::app;

namespace {

// Drives QML elements the way a page does. The fixture loads the fonts once, gives the engine an
// app whose URL opener only counts calls, and lets each test build a scene from inline QML with
// make(). Tests then read the result through properties, fonts, logged messages, key presses or
// grabbed pixels. The window stays hidden unless a test shows it, which those needing keys or
// pixels do first. Theme and text scale are process-wide, so tests that change them set them again
// before ending. The easing tests do without the fixture and feed the frame scheduler by hand.
class ElementsTest : public ::testing::Test {
 protected:
  // Qt silently substitutes another font for a family it can't find, so text measurements mean
  // nothing unless this load succeeded.
  static void SetUpTestSuite() { ASSERT_TRUE(loadBundledFonts()); }
  void SetUp() override {
    engine.addImportPath("qrc:/qt/qml");
    // Records the web sites the elements ask the app to open.
    app.setUrlOpener([this](const QUrl&) {
      ++opened;
      return true;
    });
    VelmoraApp::provide(&engine, &app);
  }
  // Returns null if the QML fails to build or its root is not an item; a build error is recorded
  // without stopping the test, so callers assert the result. `root` owns the object, as
  // setParentItem sets only the visual parent. A second call destroys the previous scene, and
  // pointers into it dangle.
  QQuickItem* make(const char* qml) {
    QQmlComponent component(&engine);
    component.setData(qml, QUrl("qrc:/test.qml"));
    root.reset(component.create());
    EXPECT_TRUE(root) << component.errorString().toStdString();
    auto* item = qobject_cast<QQuickItem*>(root.get());
    if (item) item->setParentItem(window.contentItem());
    return item;
  }
  // Attached properties such as "Accessible.name" are not in the item's own meta-object, so
  // item->property() can't find them. QQmlProperty resolves the type name through the imports of
  // the item's QML context.
  QVariant attached(QObject* item, const char* name) { return QQmlProperty(item, name, qmlContext(item)).read(); }

  // Outlives the engine that holds it as its singleton.
  VelmoraApp app{nullptr, nullptr};
  int opened = 0;
  QQmlEngine engine;
  QQuickWindow window;
  // Declared last so that it is destroyed first, while the window and the engine it depends on
  // still exist.
  std::unique_ptr<QObject> root;
};

TEST_F(ElementsTest, TabularFamiliesGiveEveryDigitTheSameAdvance) {
  for (const char* family : {"Manrope", "Outfit"}) {
    for (int weight : {400, 500, 600, 700, 800}) {
      SCOPED_TRACE(::testing::Message() << family << " " << weight);
      QFont plain(family);
      plain.setPixelSize(36);
      plain.setWeight(QFont::Weight(weight));
      const QFont tabular = AppTheme::instance().tabular(plain);
      ASSERT_EQ(tabular.family(), QString(family) + " Tabular");
      const QFontMetricsF fm(tabular), pm(plain);
      // QFont::family() only echoes the name asked for; QFontInfo tells which font was really
      // matched, so a missing copy is caught here.
      ASSERT_EQ(QFontInfo(tabular).family(), tabular.family()) << "the tabular copy is loaded";
      const double zero = fm.horizontalAdvance(QChar('0'));
      double plainMin = 1e9, plainMax = 0;
      for (char d = '0'; d <= '9'; ++d) {
        EXPECT_DOUBLE_EQ(fm.horizontalAdvance(QChar(d)), zero) << d;
        plainMin = std::min(plainMin, pm.horizontalAdvance(QChar(d)));
        plainMax = std::max(plainMax, pm.horizontalAdvance(QChar(d)));
      }
      // Guards the premise: if the plain digits were already equally wide, the equal advances
      // above would prove nothing about the tabular copy.
      EXPECT_GT(plainMax - plainMin, 1.0) << "the plain font's digits are proportional";
      // The copy keeps the plain font's letters.
      EXPECT_DOUBLE_EQ(fm.horizontalAdvance("Mbps"), pm.horizontalAdvance("Mbps"));
    }
  }
}

// Ones are usually the narrowest digits and eights among the widest, so with proportional figures
// "111.1" and "888.8" would be laid out at different widths.
TEST_F(ElementsTest, RollingFiguresKeepTheirWidthWhileTheDigitsChange) {
  QQuickItem* item = make(R"(
import QtQuick
import Velmora
Column {
    property alias a: a
    property alias b: b
    StatTile { id: a; width: 400; value: "111.1"; label: "x" }
    StatTile { id: b; width: 400; value: "888.8"; label: "x" }
})");
  ASSERT_TRUE(item);
  // Finds the figure among the tile's direct children by its decimal point, which the label "x"
  // lacks.
  auto valueText = [](QObject* tile) {
    for (QQuickItem* child : qobject_cast<QQuickItem*>(tile)->childItems()) {
      if (child->property("text").toString().contains('.')) return child;
    }
    // The cast gives both returns of the lambda the same type; a bare nullptr would not compile
    // with the deduced return type.
    return static_cast<QQuickItem*>(nullptr);
  };
  QQuickItem* a = valueText(item->property("a").value<QObject*>());
  QQuickItem* b = valueText(item->property("b").value<QObject*>());
  ASSERT_TRUE(a && b);
  EXPECT_DOUBLE_EQ(a->property("contentWidth").toDouble(), b->property("contentWidth").toDouble());
}

TEST_F(ElementsTest, TheChartIsOnePictureWithItsLabelAndUnlabelledItIsLeftOut) {
  QQuickItem* item = make(R"(
import QtQuick
import Velmora
Item {
    property alias labelled: labelled
    property alias plain: plain
    AreaChart { id: labelled; width: 100; height: 50; colors: ["red"]; semanticLabel: "Download speed" }
    AreaChart { id: plain; width: 100; height: 50; colors: ["red"] }
})");
  ASSERT_TRUE(item);
  QObject* labelled = item->property("labelled").value<QObject*>();
  QObject* plain = item->property("plain").value<QObject*>();
  EXPECT_EQ(attached(labelled, "Accessible.name").toString(), "Download speed");
  EXPECT_EQ(attached(labelled, "Accessible.role").toInt(), int(QAccessible::Graphic));
  EXPECT_FALSE(attached(labelled, "Accessible.ignored").toBool());
  EXPECT_TRUE(attached(plain, "Accessible.ignored").toBool());
  // Changing the label after creation checks that the accessible name is bound to it rather than
  // read once.
  labelled->setProperty("semanticLabel", "Upload speed");
  EXPECT_EQ(attached(labelled, "Accessible.name").toString(), "Upload speed");
}

TEST_F(ElementsTest, TheCompanyLinkIsAFocusableLinkThatKeepsBoldAndUnderlineInAnyStyle) {
  QQuickItem* item = make(R"(
import QtQuick
import Velmora
Column {
    property alias link: link
    Item { width: 10; height: 10; focus: true }
    CompanyLink { id: link; style: Theme.labelLarge }
})");
  ASSERT_TRUE(item);
  auto* link = item->property("link").value<QQuickItem*>();
  ASSERT_TRUE(link);
  EXPECT_EQ(attached(link, "Accessible.name").toString(), "Corvane website");
  EXPECT_EQ(attached(link, "Accessible.role").toInt(), int(QAccessible::Link));
  QQuickItem* label = nullptr;
  for (QQuickItem* i : link->findChildren<QQuickItem*>()) {
    if (i->property("text").toString() == "Corvane") label = i;
  }
  ASSERT_TRUE(label);
  const QFont f = label->property("font").value<QFont>();
  EXPECT_TRUE(f.bold());
  EXPECT_TRUE(f.underline());
  EXPECT_EQ(f.pixelSize(), AppTheme::instance().labelLarge().pixelSize()) << "the given style's size";

  window.resize(200, 100);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The plain item in the scene asks for the focus first, so the link can be seen to gain it from
  // the Tab key.
  QTest::keyClick(&window, Qt::Key_Tab);
  ASSERT_TRUE(link->hasActiveFocus()) << "Tab reaches the link";
  QQuickItem* ring = link->findChild<QQuickItem*>("focus-ring");
  ASSERT_TRUE(ring);
  EXPECT_TRUE(ring->isVisible()) << "keyboard focus shows the ring";
  // Return is the main key and Enter the one on the keypad; Qt reports them as different keys, so
  // each is pressed.
  for (Qt::Key k : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) QTest::keyClick(&window, k);
  // One call of the counting opener for each of the three keys.
  EXPECT_EQ(opened, 3);
}

TEST_F(ElementsTest, TheCompanyLinkTakesItsNamesFullWidthAtAnyTextSizeWithoutABindingLoop) {
  // At a fractional text size the laid-out name is narrower than the measured one; a width taken
  // from the laid-out label shrank the name, which changed the width again: a binding loop
  // printed into every app log, and a name smaller than the user's text size.
  const double before = TextFit::globalPlatformScale();
  for (double scale : {1.0, 1.15, 1.3, 1.45, 1.7, 2.0}) {
    TextFit::setGlobalPlatformScale(scale);
    for (const char* style : {"bodySmall", "labelLarge", "bodyMedium"}) {
      const QByteArray qml = QByteArray(R"(
import QtQuick
import Velmora
Row { property alias link: link; CompanyLink { id: link; style: Theme.)") +
                             style + " } }";
      QQuickItem* item = nullptr;
      // Qt reports a binding loop only as a logged message, so the scene is built while messages
      // are collected. The scale is set beforehand, so the first layout already uses it.
      const QStringList messages = vlm::testing::collectMessages([&] { item = make(qml.constData()); });
      ASSERT_TRUE(item);
      const auto where = QStringLiteral("%1 at %2").arg(style).arg(scale).toStdString();
      EXPECT_TRUE(messages.filter("loop").isEmpty()) << where << ": " << messages.join('\n').toStdString();
      auto* link = item->property("link").value<QQuickItem*>();
      QQuickItem* label = nullptr;
      for (QQuickItem* i : link->findChildren<QQuickItem*>())
        if (i->property("text").toString() == "Corvane") label = i;
      ASSERT_TRUE(label) << where;
      // A fit scale below the user's scale would mean the name was shrunk to fit its width.
      EXPECT_DOUBLE_EQ(label->property("fitScale").toDouble(), scale) << where << ": the name keeps the user's size";
      EXPECT_GE(link->width(), label->implicitWidth()) << where;
      EXPECT_EQ(label->property("lineCount").toInt(), 1) << where;
    }
  }
  TextFit::setGlobalPlatformScale(before);
}

TEST_F(ElementsTest, APressTargetLoadsWithoutWarningsAndReportsHover) {
  // Shadowing a final member of Control printed a warning into every app log and bug report.
  QQuickItem* item = nullptr;
  const QStringList messages = vlm::testing::collectMessages([&] {
    item = make(R"(
import QtQuick
import Velmora
PressTarget { Rectangle { width: 40; height: 40 } }
)");
  });
  ASSERT_TRUE(item);
  EXPECT_TRUE(messages.filter("overridden").isEmpty()) << messages.join('\n').toStdString();
  EXPECT_FALSE(item->property("hovered").toBool());
}

TEST_F(ElementsTest, AnIconWithoutAColourTakesTheThemesTextColourAndFollowsIt) {
  AppTheme& theme = AppTheme::instance();
  theme.setThemeMode(ThemeMode::Light);
  // Ends the animated theme change at once, so the icon is compared with a settled colour.
  theme.finishAnimation();
  AppIcon icon;
  EXPECT_EQ(icon.color(), theme.onSurface());
  theme.setThemeMode(ThemeMode::Dark);
  theme.finishAnimation();
  EXPECT_EQ(icon.color(), theme.onSurface());
  icon.setColor(Qt::red);
  // Switching the theme once more shows that an explicit colour is no longer replaced by the
  // theme's.
  theme.setThemeMode(ThemeMode::Light);
  theme.finishAnimation();
  EXPECT_EQ(icon.color(), QColor(Qt::red)) << "a given colour stays";
  theme.setThemeMode(ThemeMode::System);
  theme.finishAnimation();
}

TEST_F(ElementsTest, TheVpnShieldHasAKeyhole) {
  const QByteArray vpn = AppIcon::svgFor("shield-keyhole", Qt::black, 2);
  const QByteArray shield = AppIcon::svgFor("shield", Qt::black, 2);
  // With an empty shield the prefix below would be empty too, and startsWith would pass for any
  // icon.
  ASSERT_FALSE(shield.isEmpty());
  // Cuts the closing tag off the plain shield: the keyhole icon must open with the same markup and
  // add its own shapes after it.
  EXPECT_TRUE(vpn.startsWith(shield.left(shield.indexOf("</svg>"))));
  EXPECT_TRUE(vpn.contains("<circle"));
}

TEST(EasingTest, TheStandardCurves) {
  struct Case {
    const char* name;
    double (*curve)(double);
    double t, expected;
  } cases[] = {
      // ease-out starts fast but slower than ease-out-cubic, which reaches 0.875 at 0.5.
      {"ease-out 0.5", easeOut, 0.5, 0.6846},
      {"ease-out 0.25", easeOut, 0.25, 0.3781},
      {"ease-in 0.5", easeIn, 0.5, 0.3154},
      {"ease-in 0.25", easeIn, 0.25, 0.0935},
      {"ease-out-back overshoots", easeOutBack, 0.6, 1.0858},
      {"ends", easeOut, 1.0, 1.0},
      {"starts", easeIn, 0.0, 0.0},
  };
  // The tolerance covers the rounded expectations yet still tells the curves apart: at 0.5
  // ease-out gives 0.6846, far from the cubic's 0.875.
  for (const auto& c : cases) EXPECT_NEAR(c.curve(c.t), c.expected, 0.002) << c.name;
}

// A backend that never produces a frame and whose clock stands still, so time moves only when the
// test calls handleFrame with a timestamp.
class HandCrankedFrames : public PacingBackend {
 public:
  void requestFrame() override {}
  qint64 nowMs() const override { return 0; }
  void startGate(int) override {}
  void cancelGate() override {}
};

TEST(EasingTest, TheChartsScaleTopEasesOutNotOutCubic) {
  HandCrankedFrames frames;
  // Set before the chart exists; the inner block then destroys the chart before the backend is
  // taken away.
  FrameScheduler::setBackend(&frames);
  FramePacing::setEnabled(false);
  {
    AreaChart chart;
    chart.setSize(QSizeF(100, 50));
    chart.setMinMax(1);
    chart.setSeries({QVariant(QVariantList{0.0, 0.0, 0.0})});
    // The QML engine makes this call for items it creates; a chart built in C++ needs it made by
    // hand.
    static_cast<QQmlParserStatus&>(chart).componentComplete();
    chart.setSeries({QVariant(QVariantList{0.0, 0.0, 100.0})});
    const double start = chart.scaleStart(), target = chart.scaleTarget();
    // Without a rise from start to target, every curve would give the same top and the checks
    // below would say nothing.
    ASSERT_LT(start, target);
    // The first frame only fixes the starting time. The next comes 500 ms later and brings the
    // slide to 0.5.
    FrameScheduler::handleFrame(1000);  // the slide's first frame
    FrameScheduler::handleFrame(1500);  // half of its second
    ASSERT_NEAR(chart.slide(), 0.5, 1e-9);
    EXPECT_NEAR(chart.shownTop(), start + (target - start) * easeOut(0.5), 1e-9);
    // For a rise of 100, ease-out has climbed about 68.5 at the halfway point and the cubic 87.5,
    // so a gap above 1 rules the cubic out.
    EXPECT_GT(std::abs(chart.shownTop() - (start + (target - start) * easeOutCubic(0.5))), 1.0);
  }
  FramePacing::setEnabled(false);
  // `frames` is a local object, so the scheduler must drop its pointer before the test returns.
  FrameScheduler::setBackend(nullptr);
}

TEST_F(ElementsTest, TheSpeedRingsGlowFadesOutPastTheRingRatherThanEndingInAStraightEdge) {
  // A full ring, 240 wide, in the middle of a 400 x 400 window on a plain background.
  window.setColor(Qt::black);
  window.resize(400, 400);
  QQuickItem* item = make(R"(
import QtQuick
import Velmora
SpeedRing { x: 80; y: 80; width: 240; height: 240; progress: 1; colors: ["#ff0000", "#ff0000"] }
)");
  ASSERT_TRUE(item);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The ring's progress eases in.
  QImage image;
  // Reads whatever `image` holds at the time of the call, so it follows each new grab.
  auto redAt = [&](int x, int y) { return qRed(image.pixel(x, y)); };
  // Grabs repeatedly until the pixel 6 below the ring's top edge is strongly red. The last grab
  // stays in `image` and serves the checks below.
  ASSERT_TRUE(vlm::testing::spinUntil(
      [&] {
        image = window.grabWindow();
        return redAt(200, 80 + 6) > 200;
      },
      5000))
      << "the ring is drawn at the top";
  // Just outside the ring's square, above its top, the glow still shows, and it fades outwards.
  const int justOutside = redAt(200, 78), further = redAt(200, 70), far = redAt(200, 40);
  EXPECT_GT(justOutside, 24) << "the glow reaches past the ring's square";
  EXPECT_LT(further, justOutside) << "and fades";
  EXPECT_LT(far, 8) << "to nothing";
  // The same at the left, where a square cut would leave a vertical edge.
  EXPECT_GT(redAt(78, 200), 24);
}

}  // namespace
