#pragma once
// Values as the desktop channel carries them, for the tests of the shared host logic.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "codec/standard_codec.h"

namespace vlm::test {

// A map argument from text keys.
inline EncodableValue args(std::initializer_list<std::pair<const char*, EncodableValue>> kv) {
  EncodableMap m;
  for (auto& [k, v] : kv) m[EncodableValue(k)] = v;
  return EncodableValue(m);
}

// A value as the other side receives it, through the codec (integers that fit 32 bits
// arrive as such).
inline EncodableValue overWire(const EncodableValue& v) {
  auto back = StandardMessageCodec::decode(StandardMessageCodec::encode(v));
  EXPECT_TRUE(back);
  return back ? *back.value : EncodableValue();
}

}  // namespace vlm::test
