/*
 * Checks the tray menu from the channel message to the chosen action, and the cut applied to the
 * tooltip. ParseTrayMenuItems turns loosely typed maps into items, TrayMenuEntries supplies what
 * is shown, TrayMenuChoice turns a command number back into an item id, and TrayMenuTargetFor
 * decides whether that id shows the window or goes to the app. The choice must be made against the
 * same list that was shown, because commands are positions in it.
 */
#include <gtest/gtest.h>

#include "common/desktop_wire.h"
#include "common/tray_menu.h"
#include "common/tray_tooltip.h"
#include "wire_values.h"

using namespace vlm;
using namespace vlm::host;
using namespace vlm::test;

namespace {

// The defaults match what the parser gives for absent fields: enabled, no separator and no check
// state. hasChecked separates an item that is unchecked from one that has no check mark at all.
TrayMenuItem item(std::string id, std::string label, bool enabled = true, bool separator = false, bool checked = false,
                  bool hasChecked = false) {
  return TrayMenuItem{std::move(id), std::move(label), enabled, separator, checked, hasChecked};
}

}  // namespace

TEST(TrayMenu, ParsesTheAppsUsualMenu) {
  const auto items = ParseTrayMenuItems(
      args({{"items", EncodableList{
                          args({{"id", "usage"}, {"label", "Today: 1.2 GB"}, {"enabled", false}}),
                          args({{"separator", true}}),
                          args({{"id", "open"}, {"label", "Open Velmora"}}),
                          args({{"id", "login"}, {"label", "Start with Windows"}, {"checked", true}}),
                          args({{"id", "quit"}, {"label", "Quit"}, {"checked", false}}),
                      }}}));
  // "quit" was sent with checked set to false, so it still has a check state, whereas "open" was
  // sent without the key and has none.
  const std::vector<TrayMenuItem> expected = {
      item("usage", "Today: 1.2 GB", false),
      item("", "", true, true),
      item("open", "Open Velmora"),
      item("login", "Start with Windows", true, false, true, true),
      item("quit", "Quit", true, false, false, true),
  };
  EXPECT_EQ(items, expected);
}

TEST(TrayMenu, MistypedFieldsTakeTheirDefaultsAndNonMapsAreSkipped) {
  const auto items =
      ParseTrayMenuItems(args({{"items", EncodableList{
                                             "not a map",
                                             args({{"id", int32_t{5}},
                                                   {"label", ByteList{65}},
                                                   {"enabled", "no"},
                                                   {"separator", int32_t{1}},
                                                   {"checked", int32_t{1}}}),
                                             EncodableValue(),
                                             args({{"label", "Ünïcode ✓"}, {"checked", EncodableValue()}}),
                                             EncodableList{args({{"id", "nested"}})},
                                         }}}));
  // The string, the null and the nested list are dropped, and the list is not searched for maps
  // inside it. That leaves two of the five entries.
  ASSERT_EQ(items.size(), 2u);
  // Types are not converted: the integer 1 does not count as true, and the text "no" does not
  // disable the item.
  EXPECT_EQ(items[0], item("", ""));  // every field mistyped: all defaults, no check state
  EXPECT_EQ(items[1], item("", "Ünïcode ✓"));
}

TEST(TrayMenu, MissingOrMistypedItemsGiveAnEmptyMenu) {
  // In turn: no arguments, no items key, items as text, items as a map, and a bare list where the
  // outer map belongs.
  for (const EncodableValue& a : {EncodableValue(), args({}), args({{"items", "x"}}),
                                  args({{"items", args({{"id", "a"}})}}), EncodableValue(EncodableList{})}) {
    EXPECT_TRUE(ParseTrayMenuItems(a).empty());
  }
}

TEST(TrayMenu, ChoicesMapCommandsToIds) {
  const std::vector<TrayMenuItem> items = {item("usage", "x", false), item("", "", true, true), item("quit", "Quit"),
                                           item("", "No id")};
  struct Case {
    int command;
    std::optional<std::string> id;
  };
  // Commands are 1000 plus the position, and a separator uses up a number too, so "quit" at
  // position 2 is 1002. No value means nothing was chosen, which differs from the empty id of a
  // chosen item.
  const Case cases[] = {
      {0, std::nullopt},  // dismissed
      {999, std::nullopt}, {-5, std::nullopt}, {1000, "usage"},
      {1002, "quit"},      {1003, ""},  // an item without id: "menu" goes without argument
      {1004, "open"},                   // outside the list
      {99999, "open"},
  };
  for (const auto& c : cases) EXPECT_EQ(TrayMenuChoice(items, c.command), c.id) << c.command;

  // An empty list shows "Open Velmora", which opens the window.
  const auto entries = TrayMenuEntries({});
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].label, "Open Velmora");
  EXPECT_TRUE(entries[0].enabled);
  EXPECT_EQ(TrayMenuChoice({}, 1000), "open");
  EXPECT_EQ(TrayMenuEntries(items), items);

  EXPECT_EQ(TrayMenuTargetFor("open"), TrayMenuTarget::ShowWindow);
  // Ids are compared with case, so only the exact "open" shows the window.
  EXPECT_EQ(TrayMenuTargetFor("Open"), TrayMenuTarget::App);
  EXPECT_EQ(TrayMenuTargetFor("quit"), TrayMenuTarget::App);
  EXPECT_EQ(TrayMenuTargetFor(""), TrayMenuTarget::App);
}

TEST(TrayTooltip, CutsAt127UnitsWithoutSplittingASurrogatePair) {
  std::u16string ascii(200, u'a');
  // Lengths count UTF-16 units, not characters; text at or below the limit keeps its full length.
  EXPECT_EQ(TooltipCutLength(ascii.data(), ascii.size()), 127u);
  EXPECT_EQ(TooltipCutLength(ascii.data(), 127), 127u);
  EXPECT_EQ(TooltipCutLength(ascii.data(), 5), 5u);

  // 126 units, then an emoji (two units) straddling the limit: the whole pair goes.
  std::u16string split(126, u'a');
  split += u"\U0001F680tail";
  // The emoji takes units 127 and 128. Cutting at 127 would keep half of it, so the cut moves back
  // to 126.
  EXPECT_EQ(TooltipCutLength(split.data(), split.size()), 126u);
  // The pair ending exactly at the limit stays.
  std::u16string fits(125, u'a');
  fits += u"\U0001F680tail";
  EXPECT_EQ(TooltipCutLength(fits.data(), fits.size()), 127u);
}
