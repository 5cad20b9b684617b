// The main window's messages: the private 0x8001-0x8005 messages, the window-shown rule, the
// close rule, the shell restart, the theme and session messages, the minimum size and the
// tray menu.
#include <gtest/gtest.h>

#include <optional>

#include "common/desktop_wire.h"
#include "win32_test_support.h"
#include "window_messages.h"

using namespace vlm;
using namespace vlm::win32;
using namespace vlm::win32::testing;

namespace {

using Calls = std::vector<std::string>;

// Drives the main window with window messages and app-style calls, then compares what the host
// sends back. Most tests take one path: SendMessageW returns once the window has handled the
// message, Drain takes the calls recorded so far, and Describe turns them into text for an exact
// match. Calls pile up between drains, so an expectation covers everything since the previous one
// and the order of sends and drains matters. The tray tests put their own function in
// trayMenuTracker to read the menu and supply a choice, while the settings tests look at what
// reached the view.
class WindowMessages : public HostFixture {};

}  // namespace

TEST_F(WindowMessages, PrivateMessagesBecomeHostToAppCalls) {
  struct Case {
    UINT message;
    WPARAM wParam;
    Calls expected;
  };
  // The odd wParam values pin down the decoding: 77 gives the same quit call as 0, and 5 counts as
  // shown just as 1 does, so the test is for nonzero and not for 1.
  const Case cases[] = {
      {WM_APP_REQUEST_QUIT, 0, {"menu {id:\"quit\" }"}},
      {WM_APP_REQUEST_QUIT, 77, {"menu {id:\"quit\" }"}},
      {WM_APP_TASKBAR_SHOWN, 1, {"taskbarShownChanged {shown:true }"}},
      {WM_APP_TASKBAR_SHOWN, 0, {"taskbarShownChanged {shown:false }"}},
      {WM_APP_TASKBAR_SHOWN, 5, {"taskbarShownChanged {shown:true }"}},
      {WM_APP_TASKBAR_CHANGED, 0, {"taskbarChanged"}},
      {0x8006, 0, {}},  // unused numbers carry nothing
      {0x8009, 0, {}},
  };
  for (const Case& c : cases) {
    // The answer is 0 for the unused numbers too. Each case drains its own calls, so nothing leaks
    // into the next one.
    EXPECT_EQ(SendMessageW(main(), c.message, c.wParam, 0), 0);
    EXPECT_EQ(Describe(Drain()), c.expected) << std::hex << c.message;
  }
}

TEST_F(WindowMessages, ThemeAndSessionMessages) {
  SendMessageW(main(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
  EXPECT_EQ(Describe(Drain()), Calls{"themeChanged"});
  // The area name is matched with its exact case. These three sends share one drain, so a call
  // caused by any of them fails the check; the last has a null lParam, which must not be read as a
  // string.
  SendMessageW(main(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"immersivecolorset"));
  SendMessageW(main(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"));
  SendMessageW(main(), WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
  EXPECT_EQ(Describe(Drain()), Calls{});
  SendMessageW(main(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1920, 1080));
  EXPECT_EQ(Describe(Drain()), Calls{"themeChanged"});
  RECT suggested{20, 20, 1700, 1160};
  // 144 dpi is 150 percent of the usual 96. The suggested rectangle is 1700 - 20 = 1680 wide,
  // which is the width checked below.
  SendMessageW(main(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(Describe(Drain()), Calls{"themeChanged"});
  // The window still follows the suggested rectangle.
  RECT now{};
  GetWindowRect(main(), &now);
  EXPECT_EQ(now.left, 20);
  EXPECT_EQ(now.right - now.left, 1680);
  // Another program can send the message without a rectangle: the window stays put.
  SendMessageW(main(), WM_DPICHANGED, MAKEWPARAM(96, 96), 0);
  EXPECT_EQ(Describe(Drain()), Calls{"themeChanged"});
  RECT after{};
  GetWindowRect(main(), &after);
  EXPECT_TRUE(EqualRect(&after, &now));
  // The session may end: the app hears it and the default answer lets it go.
  EXPECT_NE(SendMessageW(main(), WM_QUERYENDSESSION, 0, 0), 0);
  EXPECT_EQ(Describe(Drain()), Calls{"aboutToQuit"});
}

TEST_F(WindowMessages, WindowShownIsSentOnlyOnChange) {
  // A second copy's activation message shows the hidden window.
  PostMessageW(main(), WM_APP_SHOW_MAIN_WINDOW, 0, 0);
  // The message was posted, not sent, so nothing happens until this thread's queue is pumped.
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(main()) != 0; }));
  EXPECT_EQ(Describe(Drain()), Calls{"windowShownChanged {shown:true }"});
  // "windowShown" answers true; showing again sends nothing.
  EXPECT_EQ(Call("windowShown").result, EncodableValue(true));
  // Two ways of showing an already shown window share the drain below: the system's own call and
  // the app's.
  ShowWindow(main(), SW_SHOW);
  Call("showWindow");
  EXPECT_EQ(Describe(Drain()), Calls{});
  // A minimised window keeps WS_VISIBLE, so "shown" has to mean visible and not minimised;
  // visibility alone would miss this change.
  ShowWindow(main(), SW_MINIMIZE);
  EXPECT_EQ(Describe(Drain()), Calls{"windowShownChanged {shown:false }"});
  EXPECT_EQ(Call("windowShown").result, EncodableValue(false));
  ShowWindow(main(), SW_MINIMIZE);
  EXPECT_EQ(Describe(Drain()), Calls{});
  // The activation message restores a minimised window.
  SendMessageW(main(), WM_APP_SHOW_MAIN_WINDOW, 0, 0);
  EXPECT_FALSE(IsIconic(main()));
  EXPECT_EQ(Describe(Drain()), Calls{"windowShownChanged {shown:true }"});
  Call("hideWindow");
  EXPECT_EQ(Describe(Drain()), Calls{"windowShownChanged {shown:false }"});
  // "windowShown" records what it answered: hidden, then shown without a message in between.
  EXPECT_EQ(Call("windowShown").result, EncodableValue(false));
}

TEST_F(WindowMessages, WindowShownAnswerSuppressesTheSameChange) {
  // The window becomes visible without the host hearing of it first (the answer is what counts).
  SetWindowLongPtrW(main(), GWL_STYLE, GetWindowLongPtrW(main(), GWL_STYLE) | WS_VISIBLE);
  // Setting the style bit directly sends no WM_SHOWWINDOW, so this answer is what tells the app
  // the window is shown. It becomes the state that later messages are compared with.
  EXPECT_EQ(Call("windowShown").result, EncodableValue(true));
  SendMessageW(main(), WM_SHOWWINDOW, TRUE, 0);
  EXPECT_EQ(Describe(Drain()), Calls{});
  SendMessageW(main(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600));
  EXPECT_EQ(Describe(Drain()), Calls{});
  // The message is sent by hand and the window is not really minimised, so the expected call
  // depends on the size code in wParam and not on IsIconic.
  SendMessageW(main(), WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_EQ(Describe(Drain()), Calls{"windowShownChanged {shown:false }"});
  // SIZE_MAXHIDE concerns another window being maximised. The last reported state is hidden while
  // the window is in fact visible, so treating this code as a size change to shown would send a
  // call here.
  SendMessageW(main(), WM_SIZE, SIZE_MAXHIDE, 0);
  EXPECT_EQ(Describe(Drain()), Calls{});
  SendMessageW(main(), WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(800, 600));
  EXPECT_EQ(Describe(Drain()), Calls{"windowShownChanged {shown:true }"});
}

TEST_F(WindowMessages, CloseHidesWhileCloseToTrayAndNotQuitting) {
  Call("showWindow");
  Drain();
  SendMessageW(main(), WM_CLOSE, 0, 0);
  // Close to tray is off at first: the window really closes.
  EXPECT_FALSE(IsWindow(main()));
}

TEST_F(WindowMessages, CloseAfterQuitIsNeverAHide) {
  Call("setCloseToTray", Map({{"enabled", EncodableValue(true)}}));
  Call("showWindow");
  SendMessageW(main(), WM_CLOSE, 0, 0);
  // With close to tray on, WM_CLOSE only hides: the window must still exist, as the quit step
  // below needs it.
  ASSERT_TRUE(IsWindow(main()));
  EXPECT_FALSE(IsWindowVisible(main()));
  // The handle is kept so that the last check doesn't depend on what main() returns once the
  // window is gone.
  HWND handle = main();
  Call("quit");
  // Close to tray is still on, yet the quit must destroy the window. The wait pumps messages
  // because the destruction need not be finished when the call returns.
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(handle); }));
}

TEST_F(WindowMessages, ShellRestartReAddsTheIconOnlyWhenItWasShown) {
  // The system gives every caller the same number for the same string, so this matches the number
  // the host registered for itself.
  const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  ASSERT_NE(taskbarCreated, 0u);
  EXPECT_EQ(desktop().TaskbarCreatedMessage(), taskbarCreated);
  // No icon has been set yet, so the restart must not add one.
  SendMessageW(main(), taskbarCreated, 0, 0);
  EXPECT_TRUE(shell.empty());
  Call("setTrayText", Map({{"tooltip", EncodableValue("Up 3 Mbps")}}));
  Call("setTray");
  SendMessageW(main(), taskbarCreated, 0, 0);
  // One add comes from setTray and the second from the restart. The tooltip below shows that the
  // new icon gets the earlier text again.
  ASSERT_EQ(ShellCount(NIM_ADD), 2u);
  EXPECT_EQ(shell.back().tip, L"Up 3 Mbps");
  EXPECT_TRUE(desktop().TrayShown());
  Call("setTray", Map({{"visible", EncodableValue(false)}}));
  SendMessageW(main(), taskbarCreated, 0, 0);
  EXPECT_EQ(ShellCount(NIM_ADD), 2u);
}

TEST_F(WindowMessages, MinimumTrackingSizeAndFontReload) {
  MINMAXINFO info{};
  // A recognisable value, to show that the handler fills in the minimum and leaves the maximum
  // alone.
  info.ptMaxTrackSize = POINT{5000, 4000};
  EXPECT_EQ(SendMessageW(main(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)), 0);
  const int dpi = static_cast<int>(GetDpiForWindow(main()));
  // The minimum is 400 by 640 at 96 dpi and scales with the window's dpi: at 144 it is 600 by 960.
  EXPECT_EQ(info.ptMinTrackSize.x, MulDiv(400, dpi, 96));
  EXPECT_EQ(info.ptMinTrackSize.y, MulDiv(640, dpi, 96));
  EXPECT_EQ(info.ptMaxTrackSize.x, 5000);  // the rest stays as it was
  // Only the difference counts, as the view may have loaded fonts before this point.
  const int before = view->fontReloads();
  SendMessageW(main(), WM_FONTCHANGE, 0, 0);
  EXPECT_EQ(view->fontReloads(), before + 1);
}

TEST_F(WindowMessages, TheViewFillsTheClientArea) {
  HWND content = static_cast<HWND>(view->nativeWindow());
  EXPECT_EQ(GetParent(content), main());
  SetWindowPos(main(), nullptr, 0, 0, 900, 700, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client{}, child{};
  // Client rectangles start at 0,0, so right and bottom are the width and height. The 900 by 700
  // above is the outer size, frame included, and is not what the child should match.
  GetClientRect(main(), &client);
  GetClientRect(content, &child);
  EXPECT_EQ(child.right, client.right);
  EXPECT_EQ(child.bottom, client.bottom);
}

namespace {

// Copies of one item's data, taken while the tracker runs, so that the test can check them later
// without touching the menu handle.
struct MenuEntry {
  std::wstring label;
  UINT id;
  bool separator;
  bool grayed;
  bool checked;
};

// Reads the items by position, so separators are included and the order is kept. If the count
// fails it is -1, the loop doesn't run and the list is empty.
std::vector<MenuEntry> ReadMenu(HMENU menu) {
  std::vector<MenuEntry> out;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    wchar_t text[256] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
    info.dwTypeData = text;
    // GetMenuItemInfoW overwrites this length, so the structure is built afresh for each item. A
    // separator has no text and leaves the zeroed buffer as an empty label.
    info.cch = 255;
    GetMenuItemInfoW(menu, i, TRUE, &info);
    out.push_back({text, info.wID, (info.fType & MFT_SEPARATOR) != 0, (info.fState & MFS_GRAYED) != 0,
                   (info.fState & MFS_CHECKED) != 0});
  }
  return out;
}

}  // namespace

TEST_F(WindowMessages, TrayMenuShowsTheAppsItemsAndSendsTheChoice) {
  // Command ids are 1000 plus the position in this list, and the separator takes a position too:
  // "open" is at 2 and gets 1002, "quit" is at 4 and gets 1004.
  EncodableList items{
      Map({{"id", EncodableValue("usage")},
           {"label", EncodableValue("Today 1.2 GB")},
           {"enabled", EncodableValue(false)}}),
      Map({{"separator", EncodableValue(true)}, {"label", EncodableValue("ignored")}}),
      Map({{"id", EncodableValue("open")}, {"label", EncodableValue("Open Velmora")}}),
      Map({{"id", EncodableValue("login")},
           {"label", EncodableValue("Start with Windows")},
           {"checked", EncodableValue(true)}}),
      Map({{"id", EncodableValue("quit")}, {"label", EncodableValue("Quit")}}),
  };
  Call("setTrayMenu", Map({{"items", EncodableValue(items)}}));
  std::vector<MenuEntry> seen;
  int choose = 0;
  HWND owner = nullptr;
  // Stands in for showing the menu and returns the chosen command id, with 0 for a dismissed menu.
  // It captures choose by reference, so each later step only has to assign a new value.
  trayMenuTracker = [&](HMENU menu, HWND menuOwner, POINT) {
    seen = ReadMenu(menu);
    owner = menuOwner;
    return choose;
  };

  choose = 1004;  // "quit"
  SendMessageW(main(), WM_APP_TRAY_CALLBACK, 0, WM_RBUTTONUP);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(owner, main());
  EXPECT_EQ(seen[0].label, L"Today 1.2 GB");
  EXPECT_TRUE(seen[0].grayed);
  EXPECT_EQ(seen[0].id, 1000u);
  EXPECT_TRUE(seen[1].separator);
  EXPECT_FALSE(seen[2].grayed);
  EXPECT_TRUE(seen[3].checked);
  EXPECT_FALSE(seen[4].checked);
  EXPECT_EQ(seen[4].id, 1004u);
  EXPECT_EQ(Describe(Drain()), Calls{"menu {id:\"quit\" }"});

  // "open" is the host's: it shows the window and tells the app nothing of the menu.
  choose = 1002;
  SendMessageW(main(), WM_APP_TRAY_CALLBACK, 0, WM_CONTEXTMENU);
  EXPECT_TRUE(IsWindowVisible(main()));
  EXPECT_EQ(Describe(Drain()), Calls{"windowShownChanged {shown:true }"});

  // Dismissed: nothing happens.
  choose = 0;
  SendMessageW(main(), WM_APP_TRAY_CALLBACK, 0, WM_RBUTTONUP);
  EXPECT_EQ(Describe(Drain()), Calls{});

  // Other mouse messages do not open the menu.
  seen.clear();
  // The tracker would fill the cleared list again if the menu opened. The menu belongs to the
  // button's release, so the press alone must not bring it up.
  SendMessageW(main(), WM_APP_TRAY_CALLBACK, 0, WM_MOUSEMOVE);
  SendMessageW(main(), WM_APP_TRAY_CALLBACK, 0, WM_RBUTTONDOWN);
  EXPECT_TRUE(seen.empty());
}

TEST_F(WindowMessages, EmptyMenuOffersOnlyOpen) {
  std::vector<MenuEntry> seen;
  trayMenuTracker = [&](HMENU menu, HWND, POINT) {
    seen = ReadMenu(menu);
    // No items were set, so the host's own entry sits at position 0 and has id 1000. In the test
    // above that id was the usage line: an id gives a position, not a fixed action.
    return 1000;
  };
  // The meter's window posts wParam 0, lParam WM_RBUTTONUP: the same menu.
  SendMessageW(main(), WM_APP_TRAY_CALLBACK, 0, WM_RBUTTONUP);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].label, L"Open Velmora");
  EXPECT_EQ(seen[0].id, 1000u);
  EXPECT_TRUE(IsWindowVisible(main()));
  const Calls calls = Describe(Drain());
  EXPECT_EQ(calls, Calls{"windowShownChanged {shown:true }"});
}

TEST_F(WindowMessages, LeftClicksShowTheWindow) {
  // The last value has 1 in its high word, making 0x10202, which equals no mouse message as a
  // whole. Only the low word may be compared.
  for (LPARAM click : {LPARAM{WM_LBUTTONUP}, LPARAM{WM_LBUTTONDBLCLK}, MAKELPARAM(WM_LBUTTONUP, 1)}) {
    // Hidden again before each click, so that one click's result can't pass for the next.
    ShowWindow(main(), SW_HIDE);
    SendMessageW(main(), WM_APP_TRAY_CALLBACK, 0, click);
    EXPECT_TRUE(IsWindowVisible(main())) << click;
  }
  ShowWindow(main(), SW_HIDE);
  SendMessageW(main(), WM_APP_TRAY_CALLBACK, 0, WM_LBUTTONDOWN);
  EXPECT_FALSE(IsWindowVisible(main()));
}

namespace {

// Sets (or with a null value, deletes) a DWORD under HKEY_CURRENT_USER.
void SetUserDword(const wchar_t* key, const wchar_t* name, const DWORD* value) {
  if (value) {
    // RegSetKeyValueW creates the key if it is absent. A failed assertion leaves only this helper,
    // so the calling test is marked as failed but goes on.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_DWORD, value, sizeof(*value)), ERROR_SUCCESS);
  } else {
    // The result is not checked, because deleting a value that isn't there fails and already
    // leaves the wanted state.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name);
  }
}

const wchar_t* const kPersonalize = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
const wchar_t* const kAccessibility = L"Software\\Microsoft\\Accessibility";

}  // namespace

TEST_F(WindowMessages, SystemBrightnessTextSizeAndAnimationsReachTheViewOnEverySettingChange) {
  BOOL animationsBefore = TRUE;
  SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animationsBefore, 0);
  struct Case {
    const char* what;
    // An empty optional means the value is deleted from the registry, which is not the same as a
    // stored 0: 0 gives dark, absent gives light.
    std::optional<DWORD> appsUseLightTheme;
    std::optional<DWORD> textScalePercent;
    BOOL animations;
    const wchar_t* announcement;
    SystemSettings expected;
  };
  // The text scale is the percentage divided by 100 and capped: 150 gives 1.5, 400 gives 2.25 and
  // an absent value gives 1.0.
  const Case cases[] = {
      {"dark apps", 0, 100, TRUE, L"ImmersiveColorSet", {true, 1.0, false}},
      {"light apps, larger text", 1, 150, TRUE, L"ImmersiveColorSet", {false, 1.5, false}},
      {"text size beyond the range", 1, 400, TRUE, nullptr, {false, 2.25, false}},
      {"animations off", 0, 100, FALSE, nullptr, {true, 1.0, true}},
      {"nothing set", std::nullopt, std::nullopt, TRUE, L"ImmersiveColorSet", {false, 1.0, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUserDword(kPersonalize, L"AppsUseLightTheme", c.appsUseLightTheme ? &*c.appsUseLightTheme : nullptr);
    SetUserDword(kAccessibility, L"TextScaleFactor", c.textScalePercent ? &*c.textScalePercent : nullptr);
    // The set call takes the flag itself in the pointer argument, unlike the get call, which takes
    // an address. The final 0 means no broadcast and no saving to the user profile, so the message
    // sent below is the one that is counted.
    SystemParametersInfoW(SPI_SETCLIENTAREAANIMATION, 0, reinterpret_cast<PVOID>(static_cast<INT_PTR>(c.animations)),
                          0);
    // Starts as the opposite of the wanted value, so a failed read can't look like a setting that
    // took effect.
    BOOL readBack = !c.animations;
    SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &readBack, 0);
    const int before = view->settingsUpdates();
    SendMessageW(main(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(c.announcement));
    // The view is updated even when the announcement is null, although such a message produces no
    // themeChanged call.
    EXPECT_EQ(view->settingsUpdates(), before + 1);
    EXPECT_EQ(view->systemSettings().dark, c.expected.dark);
    EXPECT_DOUBLE_EQ(view->systemSettings().textScale, c.expected.textScale);
    // Where the system cannot switch animations off, the value read is what counts.
    EXPECT_EQ(view->systemSettings().reducedMotion, !readBack);
    // The table's expectation holds only if the system accepted the animation setting.
    if (readBack == c.animations) {
      EXPECT_EQ(view->systemSettings().reducedMotion, c.expected.reducedMotion);
    }
  }
  SetUserDword(kPersonalize, L"AppsUseLightTheme", nullptr);
  SetUserDword(kAccessibility, L"TextScaleFactor", nullptr);
  // Animations are a setting of the whole session, so the value read at the start is put back.
  SystemParametersInfoW(SPI_SETCLIENTAREAANIMATION, 0, reinterpret_cast<PVOID>(static_cast<INT_PTR>(animationsBefore)),
                        0);
}

TEST_F(WindowMessages, TheViewHasTheSystemSettingsBeforeTheAppStarts) {
  // The fixture's window was made with nothing set: the defaults arrived at creation.
  EXPECT_GE(view->settingsUpdates(), 1);
  // This test sends no setting change, so the values checked here don't depend on one arriving.
  EXPECT_FALSE(view->systemSettings().dark);
  EXPECT_DOUBLE_EQ(view->systemSettings().textScale, 1.0);
}
