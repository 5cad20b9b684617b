/*
 * Checks the readers that take typed values out of a call's argument map, the lookup between
 * method names and their enum, and the tracker that decides whether a change of window visibility
 * has to be sent. Maps are often passed through overWire before they are read, because a value's
 * type can change on the wire. The tests share no state, and each one builds its own values.
 */
#include <gtest/gtest.h>

#include <set>

#include "codec/standard_codec.h"
#include "common/desktop_arguments.h"
#include "common/desktop_wire.h"
#include "common/window_shown.h"
#include "wire_values.h"

using namespace vlm;
using namespace vlm::host;
using namespace vlm::test;

TEST(DesktopArguments, EachTypeCountsOnlyAsItsOwnKind) {
  const EncodableValue a = overWire(args({
      {"b", true},
      {"i32", int32_t{7}},
      {"i64", int64_t{1} << 40},  // a small one would travel as int32
      {"d", 7.0},
      {"s", "text"},
      {"bytes", ByteList{1, 2, 3}},
      {"list", EncodableList{int32_t{1}}},
      {"intlist", EncodableList{int32_t{1}, int32_t{2}}},
      {"null", EncodableValue()},
  }));
  struct Case {
    const char* key;
    bool isBool, isInt, isString, isBytes, isList;
  };
  const Case cases[] = {
      {"b", true, false, false, false, false},     {"i32", false, true, false, false, false},
      {"i64", false, false, false, false, false},  {"d", false, false, false, false, false},
      {"s", false, false, true, false, false},     {"bytes", false, false, false, true, false},
      {"list", false, false, false, false, true},  {"intlist", false, false, false, false, true},
      {"null", false, false, false, false, false}, {"missing", false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // A default that differs from the stored value shows whether the value was taken.
    EXPECT_EQ(GetBoolArgument(a, c.key, false), c.isBool);
    // The only bool in the map is true and all other keys fall back to the default, so each row
    // gives true here.
    EXPECT_EQ(GetBoolArgument(a, c.key, true), true);
    // 1 << 40 does not fit in 32 bits and its low 32 bits are 0, so a truncating read would show
    // up as a value. Likewise 7.0 must not be rounded into an int.
    EXPECT_EQ(GetInt32Argument(a, c.key).has_value(), c.isInt);
    EXPECT_EQ(GetStringArgument(a, c.key) == "text", c.isString);
    EXPECT_EQ(GetBytesArgument(a, c.key) != nullptr, c.isBytes);
    EXPECT_EQ(GetListArgument(a, c.key) != nullptr, c.isList);
    // A key stored with null is still found. Only the absent key gives nullptr, so the two can be
    // told apart.
    EXPECT_EQ(FindArgument(a, c.key) != nullptr, std::string(c.key) != "missing");
  }
  EXPECT_EQ(GetInt32Argument(a, "i32"), 7);
  EXPECT_EQ(*GetBytesArgument(a, "bytes"), (ByteList{1, 2, 3}));
  // A bool stored false is taken even with a true default.
  EXPECT_FALSE(GetBoolArgument(overWire(args({{"v", false}})), "v", true));
}

TEST(DesktopArguments, ArgumentsThatAreNotAMapAreAllMissing) {
  const EncodableValue notMaps[] = {EncodableValue(), EncodableValue(true), EncodableValue("visible"),
                                    EncodableValue(EncodableList{"visible", true}), EncodableValue(ByteList{1})};
  // One of these lists holds the text "visible" followed by true, which must not be read as a key
  // and its value.
  for (const auto& v : notMaps) {
    EXPECT_EQ(FindArgument(v, "visible"), nullptr);
    EXPECT_TRUE(GetBoolArgument(v, "visible", true));
    EXPECT_EQ(GetStringArgument(v, "visible"), "");
    EXPECT_FALSE(GetInt32Argument(v, "visible"));
  }
  // Keys are texts: an integer key 1 is not the key "1".
  EncodableMap m{{EncodableValue(int32_t{1}), EncodableValue(true)}};
  EXPECT_EQ(FindArgument(EncodableValue(m), "1"), nullptr);
}

TEST(DesktopArguments, IdArgumentIsAMapOnlyForANonEmptyId) {
  EXPECT_TRUE(IdArgument("").isNull());
  EXPECT_EQ(IdArgument("quit"), args({{"id", "quit"}}));
}

TEST(DesktopMethods, NamesAreExactAndCaseSensitive) {
  const char* names[] = {
      "getInterfaces", "trayIconSize", "isLightTaskbar",  "setTray",         "setTrayIcon",      "setTrayAppIcon",
      "windowShown",   "taskbarInfo",  "setTaskbarMeter", "setTaskbarFrame", "appIcon",          "setTrayText",
      "setTrayMenu",   "showWindow",   "hideWindow",      "trayAvailable",   "setCloseToTray",   "quit",
      "shareText",     "shareImage",   "copyImage",       "pickSavePath",    "getLaunchAtLogin", "setLaunchAtLogin"};
  std::set<int> seen;
  for (const char* n : names) {
    auto m = FindDesktopMethod(n);
    ASSERT_TRUE(m) << n;
    EXPECT_EQ(DesktopMethodName(*m), n);
    seen.insert(static_cast<int>(*m));
  }
  // The set drops repeats, so two names that share one enum value, or a method counted in
  // kDesktopMethodCount but absent from the list above, make the sizes differ.
  EXPECT_EQ(seen.size(), static_cast<size_t>(kDesktopMethodCount));
  for (const char* wrong : {"GetInterfaces", "getinterfaces", "QUIT", "Quit", "quit ", " quit", "", "menu",
                            "windowShownChanged", "setTrayIcons"}) {
    EXPECT_FALSE(FindDesktopMethod(wrong)) << wrong;
  }
}

TEST(WindowShown, SendsOnlyWhenTheValueDiffersFromWhatTheAppLastHeard) {
  WindowShownTracker t;
  // Initially the app has heard "hidden".
  EXPECT_FALSE(t.Notify(false));
  EXPECT_TRUE(t.Notify(true));
  // The call before returned true and also recorded the value as heard, so repeating it has
  // nothing to send.
  EXPECT_FALSE(t.Notify(true));
  EXPECT_TRUE(t.Notify(false));
  // The answer to "windowShown" counts as heard: showing afterwards sends nothing.
  t.Answered(true);
  EXPECT_FALSE(t.Notify(true));
  EXPECT_TRUE(t.Notify(false));
  EXPECT_TRUE(t.Notify(true));
  EXPECT_EQ(ShownArgument(true), args({{"shown", true}}));
}
