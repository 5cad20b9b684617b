#pragma once
// The tray menu as the app describes it with "setTrayMenu", and what a choice in it means.
// Qt-free.
#include <optional>
#include <string>
#include <vector>

#include "codec/encodable_value.h"

namespace vlm::host {

struct TrayMenuItem {
  std::string id;     // sent back in "menu"
  std::string label;  // UTF-8, as it came over the channel
  bool enabled = true;
  bool separator = false;  // id, label and the flags are then ignored
  bool checked = false;
  bool hasChecked = false;  // the app sent a "checked" bool
  bool operator==(const TrayMenuItem&) const = default;
};

// The "setTrayMenu" arguments to items: one per element of "items" that is a map, in order;
// other elements are skipped; a missing or mistyped "items" gives no items.
std::vector<TrayMenuItem> ParseTrayMenuItems(const EncodableValue& arguments);

// What the popup menu shows: the items, or the single enabled entry "Open Velmora" (id
// "open") when there are none. Entry i has the command kTrayMenuFirstCommand + i.
std::vector<TrayMenuItem> TrayMenuEntries(const std::vector<TrayMenuItem>& items);

// The id a chosen command stands for: the item's id when (command - kTrayMenuFirstCommand)
// indexes the items, "open" for any other command at or above kTrayMenuFirstCommand, and
// nullopt for a dismissed menu (a command below it).
std::optional<std::string> TrayMenuChoice(const std::vector<TrayMenuItem>& items, int command);

// Where a chosen id goes.
enum class TrayMenuTarget {
  ShowWindow,  // "open": the host shows its main window and tells the app nothing
  App,         // any other id: "menu" with IdArgument(id)
};
TrayMenuTarget TrayMenuTargetFor(const std::string& id);

}  // namespace vlm::host
