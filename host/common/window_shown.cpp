#include "common/window_shown.h"

#include "common/desktop_wire.h"

namespace vlm::host {

EncodableValue ShownArgument(bool shown) {
  return EncodableValue(EncodableMap{{EncodableValue(kKeyShown), EncodableValue(shown)}});
}

}  // namespace vlm::host
