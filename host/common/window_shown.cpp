/*
 * Builds the one-entry map that tells the app whether the window is shown.
 */
#include "common/window_shown.h"

#include "common/desktop_wire.h"

namespace vlm::host {

EncodableValue ShownArgument(bool shown) {
  EncodableMap map;
  map.emplace(kKeyShown, shown);
  return EncodableValue(std::move(map));
}

}  // namespace vlm::host
