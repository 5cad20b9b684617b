// The "vlm/desktop" methods through the real channel: the app's end of the messenger calls
// the host's DesktopIntegration inside a real main window.
#include <gtest/gtest.h>

#include "common/desktop_wire.h"
#include "registry.h"
#include "win32_test_support.h"

using namespace vlm;
using namespace vlm::win32;
using namespace vlm::win32::testing;

namespace {

using Kind = MethodResponse::Kind;

class DesktopChannel : public HostFixture {
 protected:
  void SetUp() override {
    // Keeps a choice already made by a derived fixture: DesktopChannelOnWindows11 sets true and
    // then calls this SetUp. Tests that use this fixture directly run as not Windows 11.
    if (!windows11) windows11 = false;
    HostFixture::SetUp();
  }
};

// The taskbar the meter sits in, whatever Windows the suite runs on.
class DesktopChannelOnWindows11 : public DesktopChannel {
 protected:
  void SetUp() override {
    // Must come before the base SetUp, which otherwise fills in false.
    windows11 = true;
    DesktopChannel::SetUp();
  }
};

// Four bytes a pixel, with alpha set to `fill` like the colours: Rgba(16, 16) is 16 * 16 * 4 =
// 1024 bytes of 200. The cast comes first so that the product is computed in size_t.
ByteList Rgba(int width, int height, uint8_t fill = 200) {
  return ByteList(static_cast<size_t>(width) * height * 4, fill);
}

}  // namespace

// Names must match exactly: a different case, a trailing space and an empty name each answer
// NotImplemented instead of reaching the nearest method.
TEST_F(DesktopChannel, UnknownAndWrongCaseNamesAreNotImplemented) {
  for (const char* name : {"GetInterfaces", "settray", "SETTRAY", "trayavailable", "quit ", "", "nope"}) {
    EXPECT_EQ(Call(name).kind, Kind::NotImplemented) << "'" << name << "'";
  }
  // The window is untouched by them.
  EXPECT_TRUE(IsWindow(main()));
  // A correctly spelled name still gets its answer after the failed ones.
  EXPECT_EQ(Call("trayAvailable").result, EncodableValue(true));
}

TEST_F(DesktopChannel, EveryListedMethodAnswersSuccess) {
  // The ones with side effects on the user's session are covered in their own tests.
  for (const char* name :
       {"getInterfaces", "trayIconSize", "isLightTaskbar", "setTray", "setTrayIcon", "setTrayAppIcon", "windowShown",
        "taskbarInfo", "setTaskbarMeter", "setTaskbarFrame", "appIcon", "setTrayText", "setTrayMenu", "hideWindow",
        "trayAvailable", "setCloseToTray", "getLaunchAtLogin"}) {
    // No arguments are passed, so this also holds the methods that normally take a map to
    // accepting a null argument without an error.
    const MethodResponse r = Call(name);
    EXPECT_EQ(r.kind, Kind::Success) << name;
  }
}

TEST_F(DesktopChannel, SetTrayDefaultsToVisibleAndAddsOnce) {
  struct Case {
    const char* what;
    EncodableValue args;
    bool shown;
  };
  // Only a real bool false hides the icon. A missing map, a list or the integer 0 falls back to
  // the default, which is visible.
  const Case cases[] = {
      {"no argument", EncodableValue(), true},
      {"not a map", EncodableValue(EncodableList{EncodableValue(false)}), true},
      {"mistyped visible", Map({{"visible", EncodableValue(int32_t{0})}}), true},
      {"visible false", Map({{"visible", EncodableValue(false)}}), false},
      {"visible true", Map({{"visible", EncodableValue(true)}}), true},
  };
  for (const Case& c : cases) {
    // Puts the icon in the opposite state first, so that the call under test has to change
    // something. For "visible false" the icon is added here, the clear drops that record, and the
    // one message left must be NIM_DELETE.
    Call("setTray", Map({{"visible", EncodableValue(!c.shown)}}));
    shell.clear();
    const MethodResponse r = Call("setTray", c.args);
    EXPECT_EQ(r.kind, Kind::Success) << c.what;
    EXPECT_TRUE(r.result.isNull()) << c.what;
    EXPECT_EQ(desktop().TrayShown(), c.shown) << c.what;
    ASSERT_EQ(shell.size(), 1u) << c.what;
    EXPECT_EQ(shell[0].message, c.shown ? DWORD{NIM_ADD} : DWORD{NIM_DELETE}) << c.what;
  }
  shell.clear();
  // The last case left the icon shown, so neither of these calls has anything to change.
  Call("setTray", Map({{"visible", EncodableValue(true)}}));
  Call("setTray", Map({{"visible", EncodableValue(true)}}));
  EXPECT_EQ(shell.size(), 0u);  // already shown: nothing more reaches the shell
}

TEST_F(DesktopChannel, RefusedTrayIconIsTriedAgainLater) {
  shellAccepts = false;
  Call("setTray");
  // A refused NIM_ADD must not be remembered as shown; otherwise the next "setTray" would count as
  // a repeat and send nothing.
  EXPECT_FALSE(desktop().TrayShown());
  shellAccepts = true;
  Call("setTray");
  EXPECT_TRUE(desktop().TrayShown());
  // The count is 2 because the refused attempt is recorded as well as the accepted one.
  EXPECT_EQ(ShellCount(NIM_ADD), 2u);
  // The added record: callback 0x8001, the app icon, tooltip "Velmora".
  EXPECT_EQ(shell.back().callback, 0x8001u);
  EXPECT_EQ(shell.back().icon, desktop().AppIcon());
  EXPECT_EQ(shell.back().tip, L"Velmora");
  EXPECT_EQ(shell.back().flags, UINT{NIF_MESSAGE | NIF_ICON | NIF_TIP});
}

TEST_F(DesktopChannel, TooltipIsCutTo127UnitsAndKeptWhileRemoved) {
  const std::string longTip(200, 'x');
  Call("setTrayText", Map({{"tooltip", EncodableValue(longTip)}, {"label", EncodableValue("ignored")}}));
  // szTip holds 128 UTF-16 units including the terminator, so 127 of the 200 characters remain.
  // The text is stored even though no icon is shown, and the later NIM_ADD carries it.
  EXPECT_EQ(std::wstring(desktop().IconData().szTip), std::wstring(127, L'x'));
  EXPECT_TRUE(shell.empty());  // not shown: the shell hears nothing yet
  Call("setTray");
  ASSERT_EQ(shell.size(), 1u);
  EXPECT_EQ(shell[0].tip, std::wstring(127, L'x'));
  Call("setTrayText", Map({{"tooltip", EncodableValue("Down 1.2 Mbps")}}));
  ASSERT_EQ(shell.size(), 2u);
  EXPECT_EQ(shell[1].message, DWORD{NIM_MODIFY});
  // Only the tip is flagged, so the shell leaves the icon's picture and callback message as they
  // are.
  EXPECT_EQ(shell[1].flags, UINT{NIF_TIP});
  EXPECT_EQ(shell[1].tip, L"Down 1.2 Mbps");
  // A mistyped tooltip clears the text; it does not keep the previous one.
  Call("setTrayText", Map({{"tooltip", EncodableValue(int32_t{5})}}));
  EXPECT_EQ(std::wstring(desktop().IconData().szTip), L"");
}

TEST_F(DesktopChannel, TrayIconFromPixelsNeedsEnoughBytes) {
  Call("setTray");
  shell.clear();
  // A 16-pixel picture needs 16 * 16 * 4 = 1024 bytes, exactly what Rgba(16, 16) gives, so this
  // one is accepted and becomes the picture the bad calls below must leave alone.
  Call("setTrayIcon", Map({{"size", EncodableValue(int32_t{16})}, {"rgba", EncodableValue(Rgba(16, 16))}}));
  HICON first = desktop().CustomIcon();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(shell.size(), 1u);
  EXPECT_EQ(shell[0].flags, UINT{NIF_ICON});
  EXPECT_EQ(shell[0].icon, first);

  struct Case {
    const char* what;
    EncodableValue args;
  };
  // One byte short of the 1024 that size 16 needs.
  ByteList short1023 = Rgba(16, 16);
  short1023.pop_back();
  // Bad pictures are ignored, not reported: the call succeeds, the old icon handle stays and the
  // shell hears nothing. The list case has four elements for a 1-pixel icon, which would be enough
  // by count, so its type alone must rule it out.
  const Case unchanged[] = {
      {"1023 bytes", Map({{"size", EncodableValue(int32_t{16})}, {"rgba", EncodableValue(short1023)}})},
      {"size 0", Map({{"size", EncodableValue(int32_t{0})}, {"rgba", EncodableValue(Rgba(16, 16))}})},
      {"negative size", Map({{"size", EncodableValue(int32_t{-16})}, {"rgba", EncodableValue(Rgba(16, 16))}})},
      {"size as double", Map({{"size", EncodableValue(16.0)}, {"rgba", EncodableValue(Rgba(16, 16))}})},
      {"rgba as list", Map({{"size", EncodableValue(int32_t{1})}, {"rgba", EncodableValue(EncodableList(4))}})},
      {"missing rgba", Map({{"size", EncodableValue(int32_t{16})}})},
  };
  for (const Case& c : unchanged) {
    EXPECT_EQ(Call("setTrayIcon", c.args).kind, Kind::Success) << c.what;
    EXPECT_EQ(desktop().CustomIcon(), first) << c.what;
  }
  // Still only the message from the first, valid picture.
  EXPECT_EQ(shell.size(), 1u);

  // Back to the app icon: the custom icon stays alive; the next picture replaces it.
  Call("setTrayAppIcon");
  EXPECT_EQ(desktop().IconData().hIcon, desktop().AppIcon());
  EXPECT_EQ(shell.back().icon, desktop().AppIcon());
  EXPECT_EQ(desktop().CustomIcon(), first);
  ICONINFO info{};
  // GetIconInfo succeeds only for a live icon handle, which shows that switching to the app icon
  // did not destroy the custom one.
  EXPECT_TRUE(GetIconInfo(first, &info));
  // GetIconInfo hands out new bitmaps that the caller must delete; the icon itself still belongs
  // to the host.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  Call("setTrayIcon", Map({{"size", EncodableValue(int32_t{16})}, {"rgba", EncodableValue(Rgba(16, 16, 9))}}));
  EXPECT_NE(desktop().CustomIcon(), first);
  EXPECT_EQ(desktop().IconData().hIcon, desktop().CustomIcon());
}

TEST_F(DesktopChannel, TrayIconKeepsThePictureUpright) {
  // Top row red, bottom row blue, half transparent: read back from the icon's colour bitmap.
  ByteList rgba;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      // The two rows differ in colour and in alpha, so a flipped picture, swapped red and blue, or
      // a lost alpha channel would each fail the checks below.
      const ByteList px = y == 0 ? ByteList{255, 0, 0, 255} : ByteList{0, 0, 255, 128};
      rgba.insert(rgba.end(), px.begin(), px.end());
    }
  HICON icon = CreateIconFromRgba(2, rgba);
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = 2;
  // A negative height asks GetDIBits for rows from the top down. With +2 the bottom row would come
  // first and the comparison would be upside down.
  bmi.bmiHeader.biHeight = -2;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  // 2 * 2 pixels of 4 bytes; rows of 32-bit pixels need no padding.
  uint8_t pixels[16] = {};
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDIBits(screen, info.hbmColor, 0, 2, pixels, &bmi, DIB_RGB_COLORS), 2);
  ReleaseDC(nullptr, screen);
  // Memory order B, G, R, A with straight alpha; the top row first.
  EXPECT_EQ(ByteList(pixels, pixels + 4), (ByteList{0, 0, 255, 255}));
  // Byte 8 starts the second row, after two pixels of 4 bytes. Blue stays 255 at alpha 128;
  // premultiplied colour would have read about 128 here.
  EXPECT_EQ(ByteList(pixels + 8, pixels + 12), (ByteList{255, 0, 0, 128}));
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  // This icon was made directly by the test and not through the channel, so the test has to
  // destroy it.
  DestroyIcon(icon);
}

TEST_F(DesktopChannel, AppIconRendersOnlySizesFrom1To256) {
  struct Case {
    EncodableValue args;
    size_t bytes;  // 0: null
  };
  // Accepted sizes give size * size * 4 bytes: 20 gives 1600 and 256 gives 262144. Out of range,
  // mistyped or missing sizes are answered with success and null, and a double is refused even
  // when it is a whole number.
  const Case cases[] = {
      {Map({{"size", EncodableValue(int32_t{20})}}), 1600},
      {Map({{"size", EncodableValue(int32_t{1})}}), 4},
      {Map({{"size", EncodableValue(int32_t{256})}}), 262144},
      {Map({{"size", EncodableValue(int32_t{0})}}), 0},
      {Map({{"size", EncodableValue(int32_t{257})}}), 0},
      {Map({{"size", EncodableValue(int32_t{300})}}), 0},
      {Map({{"size", EncodableValue(int32_t{-5})}}), 0},
      {Map({{"size", EncodableValue(int64_t{1} << 40)}}), 0},
      {Map({{"size", EncodableValue(20.0)}}), 0},
      {EncodableValue(), 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const MethodResponse r = Call("appIcon", cases[i].args);
    ASSERT_EQ(r.kind, Kind::Success) << i;
    if (cases[i].bytes == 0) {
      EXPECT_TRUE(r.result.isNull()) << i;
      continue;
    }
    const ByteList* pixels = r.result.get<ByteList>();
    ASSERT_NE(pixels, nullptr) << i;
    EXPECT_EQ(pixels->size(), cases[i].bytes) << i;
  }
  // The 20-pixel icon is the drawn artwork, not an empty picture: its centre is opaque and
  // orange or white, its rounded corner transparent.
  const ByteList icon = *Call("appIcon", Map({{"size", EncodableValue(int32_t{20})}})).result.get<ByteList>();
  // Row 10, column 10 of a 20-pixel picture is pixel 210, so its bytes start at 840. Offset 3
  // within a pixel is alpha, and icon[3] further down is therefore the alpha of the top left
  // corner.
  const uint8_t* centre = icon.data() + (10 * 20 + 10) * 4;
  EXPECT_EQ(centre[3], 255);
  EXPECT_GT(centre[0], 200);  // red channel first: orange and white both have a high red
  EXPECT_EQ(icon[3], 0);
}

TEST_F(DesktopChannel, SmallQueriesAnswerWithTheirTypes) {
  const MethodResponse size = Call("trayIconSize");
  // The type is checked before the value is read: get returns a null pointer when the value holds
  // another type, and the next line dereferences it.
  ASSERT_NE(size.result.get<int32_t>(), nullptr);
  EXPECT_EQ(*size.result.get<int32_t>(), GetSystemMetricsForDpi(SM_CXSMICON, GetDpiForSystem()));

  const MethodResponse info = Call("taskbarInfo");
  const EncodableValue* supported = findKey(info.result, "supported");
  const EncodableValue* height = findKey(info.result, "height");
  const EncodableValue* scale = findKey(info.result, "scale");
  ASSERT_TRUE(supported && height && scale);
  EXPECT_EQ(*supported, EncodableValue(false));  // this run pretends to be Windows 10
  ASSERT_TRUE(height->is<int32_t>());
  EXPECT_GE(*height->get<int32_t>(), 0);  // Wine's own taskbar window may have no size
  ASSERT_TRUE(scale->is<double>());
  EXPECT_GT(*scale->get<double>(), 0.0);

  const MethodResponse interfaces = Call("getInterfaces");
  const EncodableValue* rows = findKey(interfaces.result, "rows");
  ASSERT_NE(rows, nullptr);
  ASSERT_TRUE(rows->is<EncodableList>());
  ASSERT_NE(findKey(interfaces.result, "best"), nullptr);
  // The rows depend on the machine, so only their keys and types are checked; an empty list
  // passes.
  for (const EncodableValue& row : *rows->get<EncodableList>()) {
    // 64-bit values that fit 32 bits travel as 32-bit integers.
    for (const char* key : {"luid", "rx", "tx"}) EXPECT_TRUE(findKey(row, key)->asInteger().has_value()) << key;
    EXPECT_TRUE(findKey(row, "type")->is<int32_t>());
    EXPECT_TRUE(findKey(row, "name")->is<std::string>());
    for (const char* key : {"hardware", "filter", "up"}) EXPECT_TRUE(findKey(row, key)->is<bool>()) << key;
  }
}

TEST_F(DesktopChannel, LightTaskbarFollowsTheRegistry) {
  const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  HKEY k = nullptr;
  // Opens the key or creates it when it does not exist, so the test does not depend on the machine
  // having one.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr), ERROR_SUCCESS);
  struct Case {
    std::optional<DWORD> value;
    bool light;
  };
  // Any nonzero number means light, hence the 7, and a missing value means dark. The value changes
  // between calls within one host, so the answer has to follow the registry and cannot be fixed at
  // startup.
  for (const Case& c : {Case{1, true}, Case{0, false}, Case{7, true}, Case{std::nullopt, false}}) {
    if (c.value)
      RegSetValueExW(k, L"SystemUsesLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*c.value), sizeof(DWORD));
    else
      RegDeleteValueW(k, L"SystemUsesLightTheme");
    EXPECT_EQ(Call("isLightTaskbar").result, EncodableValue(c.light)) << (c.value ? int(*c.value) : -1);
  }
  // A value of the wrong type counts as unreadable.
  RegSetValueExW(k, L"SystemUsesLightTheme", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"1"), 4);
  EXPECT_EQ(Call("isLightTaskbar").result, EncodableValue(false));
  RegDeleteValueW(k, L"SystemUsesLightTheme");
  RegCloseKey(k);
}

TEST_F(DesktopChannel, TrayMenuItemsFollowTheAppsList) {
  EncodableList items{
      Map({{"id", EncodableValue("usage")},
           {"label", EncodableValue("Today 1.2 GB")},
           {"enabled", EncodableValue(false)}}),
      Map({{"separator", EncodableValue(true)}}),
      EncodableValue("not a map"),
      Map({{"id", EncodableValue("login")},
           {"label", EncodableValue("Start with Windows")},
           {"checked", EncodableValue(true)}}),
      Map({{"id", EncodableValue("quit")}, {"label", EncodableValue("Quit")}, {"checked", EncodableValue(int32_t{1})}}),
  };
  Call("setTrayMenu", Map({{"items", EncodableValue(items)}}));
  const auto& menu = desktop().MenuItems();
  // Five entries went in and the string among them was skipped, so "login" is at index 2 and
  // "quit" at index 3.
  ASSERT_EQ(menu.size(), 4u);
  EXPECT_FALSE(menu[0].enabled);
  EXPECT_TRUE(menu[1].separator);
  EXPECT_TRUE(menu[2].hasChecked && menu[2].checked);
  // The integer 1 is not a bool, so the item counts as having no check mark at all, not as an
  // unchecked one.
  EXPECT_FALSE(menu[3].hasChecked);
  EXPECT_EQ(menu[3].id, "quit");
  // Something other than a list empties the menu; the earlier items are not kept.
  Call("setTrayMenu", Map({{"items", EncodableValue("nope")}}));
  EXPECT_TRUE(desktop().MenuItems().empty());
}

TEST_F(DesktopChannel, TaskbarMeterIsNeverMadeWhereTheTaskbarIsNotSupported) {
  Call("setTaskbarMeter", Map({{"visible", EncodableValue(false)}}));
  EXPECT_EQ(desktop().Meter(), nullptr);
  Call("setTaskbarMeter", Map({{"visible", EncodableValue(true)}}));
  EXPECT_EQ(desktop().Meter(), nullptr);
  // The frame itself is well formed, 2 * 2 * 4 = 16 bytes, so this shows that a frame with no
  // meter to draw it is dropped without an error.
  const MethodResponse frame = Call("setTaskbarFrame", Map({{"width", EncodableValue(int32_t{2})},
                                                            {"height", EncodableValue(int32_t{2})},
                                                            {"rgba", EncodableValue(Rgba(2, 2))}}));
  EXPECT_EQ(frame.kind, Kind::Success);
  EXPECT_TRUE(frame.result.isNull());
}

TEST_F(DesktopChannelOnWindows11, TaskbarMeterIsMadeOnceOnASupportedTaskbar) {
  Call("setTaskbarMeter", Map({{"visible", EncodableValue(false)}}));
  EXPECT_EQ(desktop().Meter(), nullptr);
  // Unlike "setTray", a call without arguments means hidden here, so it must not create the meter.
  Call("setTaskbarMeter");  // default: false
  EXPECT_EQ(desktop().Meter(), nullptr);
  Call("setTaskbarMeter", Map({{"visible", EncodableValue(true)}}));
  TaskbarMeter* meter = desktop().Meter();
  ASSERT_NE(meter, nullptr);
  EXPECT_NE(meter->ControlWindow(), nullptr);
  Call("setTaskbarMeter", Map({{"visible", EncodableValue(false)}}));
  Call("setTaskbarMeter", Map({{"visible", EncodableValue(true)}}));
  // Hiding keeps the meter object, and showing it again reuses it instead of building a second
  // one.
  EXPECT_EQ(desktop().Meter(), meter);
  // "quit" stops it, removes the tray icon and then closes the window for real.
  Call("setTray");
  // Turned on so that "quit" has to get past the rule that would otherwise turn the close into a
  // hide.
  Call("setCloseToTray", Map({{"enabled", EncodableValue(true)}}));
  // Both handles are saved now, because the meter and the desktop object can no longer be asked
  // for them after the quit.
  HWND handle = main();
  HWND control = meter->ControlWindow();
  EXPECT_EQ(Call("quit").kind, Kind::Success);
  // The close that follows the answer is not turned into a hide: the window is gone, the
  // meter's thread has ended and the tray icon was removed once.
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(handle); }));
  EXPECT_FALSE(IsWindow(control));
  EXPECT_EQ(ShellCount(NIM_DELETE), 1u);
  EXPECT_EQ(window->desktop(), nullptr);
}

TEST_F(DesktopChannel, CloseToTrayHidesUntilQuit) {
  Call("showWindow");
  ASSERT_TRUE(IsWindowVisible(main()));
  Call("setCloseToTray", Map({{"enabled", EncodableValue(int32_t{1})}}));  // mistyped: false
  EXPECT_FALSE(desktop().CloseToTray());
  Call("setCloseToTray", Map({{"enabled", EncodableValue(true)}}));
  // SendMessageW returns only after the window has handled the message, so the result can be
  // checked at once without pumping.
  SendMessageW(main(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(main()));
  EXPECT_FALSE(IsWindowVisible(main()));
  Call("showWindow");
  EXPECT_TRUE(IsWindowVisible(main()));
  Call("hideWindow");
  EXPECT_FALSE(IsWindowVisible(main()));
  Call("setCloseToTray", Map({{"enabled", EncodableValue(false)}}));
  // Saved before the close, since the check below needs the handle of the window that is gone by
  // then.
  HWND handle = main();
  SendMessageW(handle, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(handle));
}
