// The tray icon and the taskbar meter frame: sizes, layout numbers, straight alpha, colours.
// Set VELMORA_SAVE_IMAGES to a folder to get the drawings as PNG files for a look.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "desktop/meter_images.h"

using namespace vlm::app;

namespace {

// This QImage constructor only borrows the buffer, so copy() is what lets the result outlive its
// bytes; some callers pass a temporary. The row length is w * 4 with no padding, and rgba must
// hold at least w * h * 4 bytes, since nothing here checks it.
QImage fromRgba(const QByteArray& rgba, int w, int h) {
  return QImage(reinterpret_cast<const uchar*>(rgba.constData()), w, h, w * 4, QImage::Format_RGBA8888).copy();
}

// Does nothing unless the variable is set, so a normal run writes no files. The default scaling
// does not smooth, so each pixel becomes a hard 8 x 8 block: a 32 pixel icon is saved at 256.
void maybeSave(const QImage& img, const QString& name) {
  const QString dir = qEnvironmentVariable("VELMORA_SAVE_IMAGES");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  img.scaled(img.width() * 8, img.height() * 8).save(dir + "/" + name + ".png");
}

// Counts the pixels more than half covered, which leaves out faint antialiased edges. QRect's
// bottom() and right() are the last row and column inside it, hence <=. The rectangle must lie
// within the image.
int opaqueIn(const QImage& img, QRect r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += qAlpha(img.pixel(x, y)) > 128;
  return n;
}

TEST(TrayIcon, SizeColourAndStraightAlpha) {
  for (int size : {16, 20, 24, 32}) {
    const QByteArray dark = renderTrayIcon(false, size, "MB/s", "5.0");
    ASSERT_EQ(dark.size(), size * size * 4);
  }
  const QByteArray dark = renderTrayIcon(false, 32, "MB/s", "5.0");
  const QByteArray light = renderTrayIcon(true, 32, "MB/s", "5.0");
  const QImage d = fromRgba(dark, 32, 32), l = fromRgba(light, 32, 32);
  maybeSave(d, "tray-dark-32");
  maybeSave(l, "tray-light-32");
  int ink = 0, partial = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const QRgb p = d.pixel(x, y);
      // A fully transparent pixel shows no ink, so its colour is not checked.
      if (qAlpha(p) == 0) continue;
      ++ink;
      // Straight alpha: white text keeps full colour even where it is half covered.
      EXPECT_EQ(qRed(p), 255) << x << "," << y;
      // Premultiplied white at alpha 128 would have red near 128, not 255. The light icon is read
      // at the same coordinates, which relies on both themes drawing the same glyph shapes.
      if (qAlpha(p) < 200) {
        ++partial;
        EXPECT_EQ(qRed(l.pixel(x, y)), 0x11) << "light taskbar: near-black ink";
      }
    }
  EXPECT_GT(ink, 40);
  EXPECT_GT(partial, 0) << "antialiased edges";
  EXPECT_EQ(qAlpha(d.pixel(0, 0)), 0) << "the background stays transparent";
  // The value sits above the 60 % line, the unit below it.
  EXPECT_GT(opaqueIn(d, QRect(0, 0, 32, 19)), 20);
  // 60 % of 32 is 19.2. The upper check covers rows 0 to 18 and this one rows 20 to 31, so row 19,
  // where the line falls, counts for neither.
  EXPECT_GT(opaqueIn(d, QRect(0, 20, 32, 12)), 10);
}

TEST(TrayIcon, TextTooWideIsDrawnAtTheMinimumAndCut) {
  // Eight digits cannot fit in 16 pixels. Ink in both outer two-pixel strips shows that the text
  // spans the full width instead of shrinking until it fits.
  const QImage img = fromRgba(renderTrayIcon(false, 16, "KB/s", "88888888"), 16, 16);
  maybeSave(img, "tray-too-wide-16");
  EXPECT_GT(opaqueIn(img, QRect(0, 0, 2, 10)), 0) << "ink reaches the left edge";
  EXPECT_GT(opaqueIn(img, QRect(14, 0, 2, 10)), 0) << "and the right edge";
}

// Expected results for one scale. textLeft is pad + iconSide + pad with an icon and just pad
// without one.
struct LayoutCase {
  double scale;
  bool icon;
  int pad, iconSide, textLeft;
};

TEST(TaskbarMeter, LayoutNumbers) {
  // The base sizes are pad 6 and icon 20. At 1.25 the pad is 7.5, rounded to 8, and the icon is
  // 25, so the text starts at 8 + 25 + 8 = 41.
  const LayoutCase cases[] = {
      {1.0, true, 6, 20, 32}, {1.25, true, 8, 25, 41}, {1.5, true, 9, 30, 48},
      {1.5, false, 9, 0, 9},  {2.0, true, 12, 40, 64}, {0.0, true, 6, 20, 32},  // a scale not above 0 is 1
  };
  for (const auto& c : cases) {
    const TaskbarLayout l = taskbarLayout(50.2, 13.2, 48, c.scale, c.icon);
    EXPECT_EQ(l.pad, c.pad) << c.scale;
    EXPECT_EQ(l.icon, c.iconSide) << c.scale;
    EXPECT_EQ(l.textLeft, c.textLeft) << c.scale;
    // The width is rounded up so the text is not cut: at scale 1 with an icon, 50.2 + 32 + 6 =
    // 88.2 gives 89.
    EXPECT_EQ(l.width, int(std::ceil(50.2 + c.textLeft + c.pad))) << c.scale;
  }
  EXPECT_EQ(taskbarLayout(50.0, 13.2, 48, 1, false).width, 62) << "a whole width is not rounded up";
  EXPECT_EQ(taskbarLayout(50.01, 13.2, 48, 1, false).width, 63);
  EXPECT_EQ(taskbarLayout(10, 13.2, 48, 1, true).iconTop, 14);
  // Two lines of 13.2 make a block of 26.4, centred in 48: 10.8 rounds to 11.
  EXPECT_EQ(taskbarLayout(10, 13.2, 48, 1, true).textTop, roundHalfAway((48 - 26.4) / 2));
  EXPECT_EQ(roundHalfAway(7.5), 8);
  // Halves go away from zero on the negative side too; adding 0.5 and taking the floor would give
  // -2.
  EXPECT_EQ(roundHalfAway(-2.5), -3);
}

TEST(TaskbarMeter, FrameSizeBytesAndPixels) {
  // 30 is the icon side at scale 1.5, so the source already has the drawn size.
  QImage icon(30, 30, QImage::Format_RGBA8888);
  icon.fill(QColor(0, 200, 0));
  const TaskbarFrame withIcon =
      renderTaskbarMeter(0xFFFF6D00, "1.2 MB/s", "300 KB/s", 60, icon, false, 1.5, "999 MB/s");
  const TaskbarFrame noIcon =
      renderTaskbarMeter(0xFFFF6D00, "1.2 MB/s", "300 KB/s", 60, std::nullopt, false, 1.5, "999 MB/s");
  // Stops the test here on a wrong size, because fromRgba below reads that many bytes.
  ASSERT_EQ(withIcon.rgba.size(), withIcon.width * 60 * 4);
  EXPECT_EQ(withIcon.height, 60);
  EXPECT_EQ(withIcon.layout.textLeft, 48);
  EXPECT_EQ(noIcon.layout.textLeft, 9);
  EXPECT_EQ(withIcon.width - noIcon.width, 30 + 9) << "narrower by icon + pad without the icon";

  const QImage img = fromRgba(withIcon.rgba, withIcon.width, 60);
  maybeSave(img, "taskbar-dark-150");
  maybeSave(
      fromRgba(renderTaskbarMeter(0xFF1E88E5, "42 Mbps", "7.3 Mbps", 48, std::nullopt, true, 1.0, "999 Mbps").rgba,
               renderTaskbarMeter(0xFF1E88E5, "42 Mbps", "7.3 Mbps", 48, std::nullopt, true, 1.0, "999 Mbps").width,
               48),
      "taskbar-light-100");
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < withIcon.width; ++x) ASSERT_GE(qAlpha(img.pixel(x, y)), 1) << "no fully transparent pixel";
  EXPECT_EQ(img.pixel(0, 0), qRgba(0, 0, 0, 1));
  // The icon's top is (60 - 30) / 2 = 15 and its left is the pad, 9, so this samples its centre.
  EXPECT_EQ(img.pixel(9 + 15, 15 + 15), qRgba(0, 200, 0, 255)) << "icon square at (pad, round((h - icon) / 2))";
  EXPECT_EQ(qAlpha(img.pixel(8, 30)), 1) << "nothing left of the icon";
  // Text ink only right of textLeft.
  EXPECT_GT(opaqueIn(img, QRect(48, 0, withIcon.width - 48, 60)), 50);
  // The icon ends at column 38, so columns 40 to 47 lie in the gap before the text.
  EXPECT_EQ(opaqueIn(img, QRect(40, 0, 8, 60)), 0);
}

TEST(TaskbarMeter, TheSampleLineSetsTheMinimumWidth) {
  const auto shortText = renderTaskbarMeter(0xFFFF6D00, "0 KB/s", "0 KB/s", 48, std::nullopt, false, 1, "999 MB/s");
  const auto sampleOnly = renderTaskbarMeter(0xFFFF6D00, "999 MB/s", "0 KB/s", 48, std::nullopt, false, 1, "999 MB/s");
  // The second line is short in both frames, so equal widths mean the sample was measured even
  // though it is not drawn.
  EXPECT_EQ(shortText.width, sampleOnly.width);
  const auto bits = renderTaskbarMeter(0xFFFF6D00, "0 Kbps", "0 Kbps", 48, std::nullopt, false, 1, "999 Mbps");
  const auto bitsWide = renderTaskbarMeter(0xFFFF6D00, "999 Mbps", "0 Kbps", 48, std::nullopt, false, 1, "999 Mbps");
  EXPECT_EQ(bits.width, bitsWide.width);
  const auto longer = renderTaskbarMeter(0xFFFF6D00, "1023 MB/s", "0 KB/s", 48, std::nullopt, false, 1, "999 MB/s");
  // The sample is a minimum, not a cap: a longer line still widens the frame.
  EXPECT_GT(longer.width, shortText.width);
}

TEST(TaskbarMeter, ArrowColours) {
  const auto [downDark, upDark] = taskbarArrowColors(0xFFFF6D00, false);
  const auto [downLight, upLight] = taskbarArrowColors(0xFFFF6D00, true);
  EXPECT_NEAR(downDark.hslHueF() * 360, QColor(0xFFFF6D00).hslHueF() * 360, 1);
  EXPECT_NEAR(downDark.lightnessF(), 0.56, 0.01) << "0.5 clamped to 0.56..0.66";
  EXPECT_NEAR(downLight.lightnessF(), 0.40, 0.01);
  // The upload hue is the accent's turned by 165 degrees. fmod wraps it past a full circle, as for
  // the pale accent below: 240 + 165 = 405 becomes 45.
  EXPECT_NEAR(upDark.hslHueF() * 360, std::fmod(QColor(0xFFFF6D00).hslHueF() * 360 + 165, 360), 1);
  EXPECT_NEAR(upDark.hslSaturationF(), 0.85, 0.01);
  EXPECT_NEAR(upDark.lightnessF(), 0.62, 0.01);
  EXPECT_NEAR(upLight.lightnessF(), 0.36, 0.01);
  const auto [downPale, upPale] = taskbarArrowColors(0xFFE0E0FF, false);
  // The pale accent's lightness is about 0.94, so it tests the upper end of the clamp.
  EXPECT_NEAR(downPale.lightnessF(), 0.66, 0.01);
  // The upload arrow takes a fixed saturation and lightness whatever the accent's own.
  EXPECT_NEAR(upPale.hslHueF() * 360, std::fmod(QColor(0xFFE0E0FF).hslHueF() * 360 + 165, 360), 1);
  EXPECT_NEAR(upPale.hslSaturationF(), 0.85, 0.01);
  EXPECT_NEAR(upPale.lightnessF(), 0.62, 0.01);
}

TEST(AppIcon, DecodesOnlyASquareOfTheRightLength) {
  QByteArray px(20 * 20 * 4, '\0');
  // Bytes 0 and 3 are the first pixel's red and alpha. Red above alpha cannot occur in
  // premultiplied data, so a mix-up of the two forms would show.
  px[0] = char(255);
  px[3] = char(128);
  auto img = imageFromRgba(&px, 20);
  ASSERT_TRUE(img.has_value());
  EXPECT_EQ(img->size(), QSize(20, 20));
  EXPECT_EQ(img->pixelColor(0, 0), QColor(255, 0, 0, 128)) << "straight RGBA in, not premultiplied";
  // A side of 21 needs 1764 bytes and the array holds 1600. A null pointer and a zero side also
  // give an empty result.
  EXPECT_FALSE(imageFromRgba(&px, 21).has_value());
  EXPECT_FALSE(imageFromRgba(nullptr, 20).has_value());
  EXPECT_FALSE(imageFromRgba(&px, 0).has_value());
}

}  // namespace
