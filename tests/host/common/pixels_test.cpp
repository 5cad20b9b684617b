/*
 * Checks the conversions between straight RGBA pixels and the layouts that images are handed over
 * in. Premultiply, Unpremultiply and SwapRedBlue work in place on a byte buffer, while MakeDib
 * builds a header followed by bottom-up BGRA rows, and MakeBmpFile puts a file header before that
 * same block. Both builders return an empty optional when the pixels do not cover the stated size.
 */
#include <gtest/gtest.h>

#include "common/pixels.h"

using namespace vlm;
using namespace vlm::host;

namespace {

// Reads four bytes, lowest first; at + 3 must lie inside the list. The top byte is widened to
// unsigned before the shift, since 128 or more shifted by 24 does not fit a signed int.
uint32_t le32(const ByteList& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

}  // namespace

TEST(Pixels, PremultiplyRoundsAndUnpremultiplyComesBack) {
  struct Case {
    uint8_t straight[4];
    uint8_t premultiplied[4];
  };
  const Case cases[] = {
      {{255, 0, 0, 255}, {255, 0, 0, 255}},      // opaque: unchanged
      {{0, 0, 255, 128}, {0, 0, 128, 128}},      // 255 x 128 / 255
      {{255, 255, 255, 0}, {0, 0, 0, 0}},        // transparent: colour gone
      {{100, 200, 51, 1}, {0, 1, 0, 1}},         // 200/255 rounds to 1, 100/255 to 0
      {{10, 20, 30, 51}, {2, 4, 6, 51}},         // 10 x 0.2 = 2, 20 x 0.2 = 4, 30 x 0.2 = 6
      {{128, 64, 191, 127}, {64, 32, 95, 127}},  // 63.75 -> 64, 31.87 -> 32, 94.99 -> 95
  };
  for (const auto& c : cases) {
    uint8_t p[4] = {c.straight[0], c.straight[1], c.straight[2], c.straight[3]};
    Premultiply(p, 4);
    EXPECT_EQ(std::vector<uint8_t>(p, p + 4), std::vector<uint8_t>(c.premultiplied, c.premultiplied + 4));
  }
  // Every colour survives the round trip within the precision alpha leaves it.
  for (int a = 1; a < 256; a += 17) {
    for (int v = 0; v < 256; v += 5) {
      uint8_t p[4] = {uint8_t(v), uint8_t(255 - v), uint8_t(v / 2), uint8_t(a)};
      const uint8_t orig[4] = {p[0], p[1], p[2], p[3]};
      Premultiply(p, 4);
      Unpremultiply(p, 4);
      // This is 255 / a rounded up: alpha 52 allows an error of 5, while alpha 1 allows 255
      // because hardly any colour information is left.
      const int tolerance = (255 + a - 1) / a;  // one premultiplied step, seen through 1/alpha
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], orig[c], tolerance) << "a=" << a << " v=" << v;
      EXPECT_EQ(p[3], orig[3]);
    }
  }
  // Premultiplied values above alpha (invalid input) clamp instead of wrapping.
  uint8_t bad[4] = {200, 0, 0, 100};
  // 200 x 255 / 100 is 510, which would wrap to 254 in a byte.
  Unpremultiply(bad, 4);
  EXPECT_EQ(bad[0], 255);
  // A trailing partial pixel is left alone.
  uint8_t partial[6] = {255, 255, 255, 0, 9, 9};
  Premultiply(partial, 6);
  EXPECT_EQ(partial[4], 9);
  EXPECT_EQ(partial[0], 0);
}

TEST(Pixels, SwapRedBlue) {
  ByteList p = {1, 2, 3, 4, 5, 6, 7, 8};
  SwapRedBlue(p.data(), p.size());
  // Only the first and third bytes of each pixel trade places; green and alpha stay.
  EXPECT_EQ(p, (ByteList{3, 2, 1, 4, 7, 6, 5, 8}));
}

TEST(Pixels, DibIsBottomUpBgraWithStraightAlpha) {
  // 2 x 1: opaque red, then half-transparent blue.
  const ByteList one = {255, 0, 0, 255, 0, 0, 255, 128};
  auto dib = MakeDib(one, 2, 1);
  ASSERT_TRUE(dib);
  ASSERT_EQ(dib->size(), 40u + 8u);
  EXPECT_EQ(le32(*dib, 0), 40u);
  EXPECT_EQ(le32(*dib, 4), 2u);
  // A positive height is what marks the rows as stored bottom-up.
  EXPECT_EQ(le32(*dib, 8), 1u);
  EXPECT_EQ((*dib)[12] | ((*dib)[13] << 8), 1);
  EXPECT_EQ((*dib)[14] | ((*dib)[15] << 8), 32);
  EXPECT_EQ(le32(*dib, 16), 0u);
  // The pixel data size: 2 x 1 pixels of 4 bytes.
  EXPECT_EQ(le32(*dib, 20), 8u);
  for (size_t i = 24; i < 40; ++i) EXPECT_EQ((*dib)[i], 0) << i;
  // Blue stays 255 beside alpha 128; premultiplied it would be 128.
  EXPECT_EQ(ByteList(dib->begin() + 40, dib->end()), (ByteList{0, 0, 255, 255, 255, 0, 0, 128}));

  // 1 x 3: the last input row is stored first.
  const ByteList column = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  dib = MakeDib(column, 1, 3);
  ASSERT_TRUE(dib);
  EXPECT_EQ(ByteList(dib->begin() + 40, dib->end()), (ByteList{11, 10, 9, 12, 7, 6, 5, 8, 3, 2, 1, 4}));

  // Extra bytes are ignored.
  ByteList extra = one;
  extra.push_back(99);
  EXPECT_EQ(MakeDib(extra, 2, 1)->size(), 48u);
}

TEST(Pixels, DibRefusesIncompleteOrEmptyImages) {
  const ByteList sixteen(16 * 16 * 4, 7);
  struct Case {
    size_t bytes;
    int32_t w, h;
    bool ok;
  };
  // 16 x 16 x 4 is 1024 bytes, so 1023 is one short. Two negative sides multiply to a positive
  // area, so the sign must be checked per side. 65536 x 65536 wraps to 0 in 32 bits and would then
  // seem to need no bytes.
  const Case cases[] = {
      {1024, 16, 16, true},
      {1023, 16, 16, false},
      {1024, 0, 16, false},
      {1024, 16, 0, false},
      {1024, -16, -16, false},
      {0, 0, 0, false},
      {1024, 2147483647, 2147483647, false},
      {1024, 65536, 65536, false},
  };
  for (const auto& c : cases) {
    ByteList px(sixteen.begin(), sixteen.begin() + c.bytes);
    EXPECT_EQ(MakeDib(px, c.w, c.h).has_value(), c.ok) << c.bytes << " " << c.w << "x" << c.h;
    EXPECT_EQ(HasRgbaPixels(px, c.w, c.h), c.ok);
  }
}

TEST(Pixels, BmpFileWrapsTheDib) {
  const ByteList px = {255, 0, 0, 255, 0, 0, 255, 128};
  auto bmp = MakeBmpFile(px, 2, 1);
  ASSERT_TRUE(bmp);
  EXPECT_EQ((*bmp)[0], 'B');
  EXPECT_EQ((*bmp)[1], 'M');
  EXPECT_EQ(le32(*bmp, 2), bmp->size());
  EXPECT_EQ(le32(*bmp, 6), 0u);
  // Pixels start after the 14-byte file header and the 40-byte DIB header.
  EXPECT_EQ(le32(*bmp, 10), 54u);
  EXPECT_EQ(ByteList(bmp->begin() + 14, bmp->end()), *MakeDib(px, 2, 1));
  // Three pixels need 12 bytes and only 8 are given.
  EXPECT_FALSE(MakeBmpFile(px, 3, 1));
}
