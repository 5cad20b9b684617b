/*
 * Turns the app's menu description into items, and a chosen command back into an id and its
 * destination. Commands are positions in the list, so TrayMenuChoice must get the same list that
 * TrayMenuEntries was given when the menu was built.
 */
#include "common/tray_menu.h"

#include "common/desktop_arguments.h"
#include "common/desktop_wire.h"

namespace vlm::host {

std::vector<TrayMenuItem> ParseTrayMenuItems(const EncodableValue& arguments) {
  std::vector<TrayMenuItem> items;
  const EncodableList* list = GetListArgument(arguments, kKeyItems);
  if (!list) return items;
  for (const EncodableValue& element : *list) {
    if (!element.is<EncodableMap>()) continue;
    TrayMenuItem item;
    item.separator = GetBoolArgument(element, kItemSeparator, false);
    item.id = GetStringArgument(element, kItemId);
    item.label = GetStringArgument(element, kItemLabel);
    item.enabled = GetBoolArgument(element, kItemEnabled, true);
    // A value that is not a bool leaves hasChecked false, so the item stays uncheckable instead of
    // becoming an unchecked one.
    if (const EncodableValue* checked = FindArgument(element, kItemChecked)) {
      if (const bool* b = checked->get<bool>()) {
        item.checked = *b;
        item.hasChecked = true;
      }
    }
    items.push_back(std::move(item));
  }
  return items;
}

std::vector<TrayMenuItem> TrayMenuEntries(const std::vector<TrayMenuItem>& items) {
  if (!items.empty()) return items;
  TrayMenuItem open;
  open.id = kMenuIdOpen;
  open.label = kOpenMenuLabel;
  return {open};
}

std::optional<std::string> TrayMenuChoice(const std::vector<TrayMenuItem>& items, int command) {
  if (command < kTrayMenuFirstCommand) return std::nullopt;
  const long long index = static_cast<long long>(command) - kTrayMenuFirstCommand;
  if (index < static_cast<long long>(items.size())) return items[static_cast<size_t>(index)].id;
  // Also serves the fallback entry: with no items its command gives index 0, which is not below
  // size 0, so the answer is "open".
  return std::string(kMenuIdOpen);
}

TrayMenuTarget TrayMenuTargetFor(const std::string& id) {
  return id == kMenuIdOpen ? TrayMenuTarget::ShowWindow : TrayMenuTarget::App;
}

}  // namespace vlm::host
