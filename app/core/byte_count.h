#pragma once
// Byte counts: the one rule by which a number read from a file or from the host becomes a
// count, and additions that stop at the largest count instead of wrapping to negative.
//
// A count is a whole number of bytes in 0..2^63-1. A fraction is cut off (1.9 is 1); a value
// outside that range, or not finite, is not a count at all, and callers treat it as they
// treat any malformed value. Used on every thread; no state.
#include <QJsonValue>
#include <QVariant>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "codec/encodable_value.h"

namespace vlm::app {

inline constexpr int64_t kMaxByteCount = std::numeric_limits<int64_t>::max();

inline std::optional<int64_t> byteCountOf(int64_t n) {
  if (n < 0) return std::nullopt;
  return n;
}

inline std::optional<int64_t> byteCountOf(double d) {
  // 2^63 is exactly representable; every double below it converts without overflow.
  constexpr double kLimit = 9223372036854775808.0;
  if (!std::isfinite(d) || d < 0 || d >= kLimit) return std::nullopt;
  return static_cast<int64_t>(std::trunc(d));
}

inline std::optional<int64_t> byteCountOf(const EncodableValue& v) {
  if (auto n = v.asInteger()) return byteCountOf(*n);
  if (auto d = v.get<double>()) return byteCountOf(*d);
  return std::nullopt;
}

inline std::optional<int64_t> byteCountOf(const QJsonValue& v) {
  if (!v.isDouble()) return std::nullopt;
  // Whole numbers that fit 64 bits are kept exact; larger ones arrive as doubles.
  const QVariant var = v.toVariant();
  if (var.typeId() == QMetaType::LongLong || var.typeId() == QMetaType::Int)
    return byteCountOf(int64_t(var.toLongLong()));
  return byteCountOf(v.toDouble());
}

// a + b for two counts, held at kMaxByteCount.
inline int64_t addBytes(int64_t a, int64_t b) {
  if (a < 0) a = 0;
  if (b < 0) b = 0;
  return a > kMaxByteCount - b ? kMaxByteCount : a + b;
}

}  // namespace vlm::app
