#pragma once
// Cutting a tooltip to the tray's limit without leaving half of a surrogate pair. Qt-free.
#include <cstddef>

#include "common/desktop_wire.h"

namespace vlm::host {

// How many of the first `length` UTF-16 code units of `text` to keep: at most `limit`, one
// fewer when the cut would fall between the two halves of a surrogate pair. `Unit` is any
// 16-bit character type (char16_t, wchar_t on Windows, unsigned short).
template <typename Unit>
size_t TooltipCutLength(const Unit* text, size_t length, size_t limit = kTooltipMaxUnits) {
  if (length <= limit) return length;
  if (limit == 0) return 0;
  const auto last = static_cast<unsigned>(text[limit - 1]) & 0xFFFFu;
  const auto next = static_cast<unsigned>(text[limit]) & 0xFFFFu;
  const bool lastIsHigh = last >= 0xD800 && last <= 0xDBFF;
  const bool nextIsLow = next >= 0xDC00 && next <= 0xDFFF;
  return (lastIsHigh && nextIsLow) ? limit - 1 : limit;
}

}  // namespace vlm::host
