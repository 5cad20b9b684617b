#pragma once
// The one way a painted item's plain property is set: a value equal to the one held changes
// nothing (no signal, no repaint), a new one is stored, announced and painted. UI thread.
#include "core/notifying_set.h"

namespace vlm::app {

// True when the value was new.
template <class Item, class T>
bool setPainted(Item* item, T& field, const T& value, void (Item::*changed)()) {
  if (!setNotifying(item, field, value, changed)) return false;
  item->update();
  return true;
}

}  // namespace vlm::app
