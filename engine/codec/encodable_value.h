#pragma once
// Values that cross a channel. Qt-free so both hosts can use it.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace vlm {

class EncodableValue;
using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<EncodableValue, EncodableValue>;
using ByteList = std::vector<uint8_t>;

using EncodableVariant =
    std::variant<std::monostate, bool, int32_t, int64_t, double, std::string, ByteList, EncodableList, EncodableMap>;

namespace detail {
// Three-way comparison of two ranges, element by element.
template <typename Range, typename Compare>
int compareRanges(const Range& x, const Range& y, Compare elements) {
  auto i = x.begin();
  auto j = y.begin();
  for (; i != x.end() && j != y.end(); ++i, ++j) {
    if (const int c = elements(*i, *j); c != 0) return c;
  }
  if (i == x.end()) return j == y.end() ? 0 : -1;
  return 1;
}
}  // namespace detail

// Holds the variant rather than deriving from it: a recursive variant's own comparison
// operators cannot be checked by a C++20 compiler.
class EncodableValue {
 public:
  EncodableValue() = default;
  // Without this a string literal would pick the bool alternative.
  EncodableValue(const char* text) : v_(std::string(text)) {}
  template <typename T>
  requires(!std::is_same_v<std::decay_t<T>, EncodableValue> && std::is_constructible_v<EncodableVariant, T>)
      EncodableValue(T&& value)
      : v_(std::forward<T>(value)) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(v_);
  }
  template <typename T>
  const T* get() const {
    return std::get_if<T>(&v_);
  }
  template <typename T>
  T* get() {
    return std::get_if<T>(&v_);
  }
  size_t index() const { return v_.index(); }

  // Either integer width, as a peer may send a small 64-bit value as int32.
  std::optional<int64_t> asInteger() const {
    if (auto v = get<int32_t>()) return *v;
    if (auto v = get<int64_t>()) return *v;
    return std::nullopt;
  }

  const EncodableVariant& variant() const { return v_; }
  EncodableVariant& variant() { return v_; }

  friend bool operator==(const EncodableValue& a, const EncodableValue& b) { return a.v_ == b.v_; }
  friend bool operator<(const EncodableValue& a, const EncodableValue& b) { return compare(a, b) < 0; }

  // Negative, zero or positive. Each element is compared once: a two-sided `<` at every level
  // would cost 2^depth on nested lists and map keys.
  static int compare(const EncodableValue& a, const EncodableValue& b) {
    if (a.v_.index() != b.v_.index()) return a.v_.index() < b.v_.index() ? -1 : 1;
    return std::visit(
        [&b](const auto& x) -> int {
          using T = std::decay_t<decltype(x)>;
          const T& y = *std::get_if<T>(&b.v_);
          if constexpr (std::is_same_v<T, std::monostate>) {
            return 0;
          } else if constexpr (std::is_same_v<T, EncodableList>) {
            return detail::compareRanges(
                x, y, [](const EncodableValue& p, const EncodableValue& q) { return compare(p, q); });
          } else if constexpr (std::is_same_v<T, EncodableMap>) {
            return detail::compareRanges(x, y, [](const auto& p, const auto& q) {
              const int keys = compare(p.first, q.first);
              return keys != 0 ? keys : compare(p.second, q.second);
            });
          } else {
            return x < y ? -1 : y < x ? 1 : 0;
          }
        },
        a.v_);
  }

 private:
  EncodableVariant v_;
};

// Map lookup by text key; nullptr when `value` is not a map or lacks the key.
inline const EncodableValue* findKey(const EncodableValue& value, const std::string& key) {
  auto map = value.get<EncodableMap>();
  if (!map) return nullptr;
  auto it = map->find(EncodableValue(key));
  return it == map->end() ? nullptr : &it->second;
}

}  // namespace vlm
