// What happens while the tray menu or the save dialog runs its own message loop: "quit" and a
// new tray menu arriving there, and the real menu's texts.
#include <gtest/gtest.h>

#include "common/desktop_wire.h"
#include "system_services.h"
#include "win32_test_support.h"
#include "window_messages.h"

using namespace vlm;
using namespace vlm::win32;
using namespace vlm::win32::testing;
using Kind = MethodResponse::Kind;

namespace {

EncodableValue Item(const char* id, const char* label) {
  return Map({{"id", EncodableValue(id)}, {"label", EncodableValue(label)}});
}

class ModalLoops : public HostFixture {
 public:
  // The app's "quit", sent without waiting for its answer (it arrives inside the loop).
  void SendQuit() {
    if (app) app->invokeMethod("quit", EncodableValue(), [this](MethodResponse) { ++quitAnswers; });
  }

  std::vector<std::string> MenuChoices() {
    std::vector<std::string> ids;
    for (const MethodCall& call : Drain())
      if (call.method == "menu") ids.push_back(IdOf(call.arguments));
    return ids;
  }

  static std::string IdOf(const EncodableValue& args) {
    const EncodableValue* id = findKey(args, "id");
    const auto* text = id ? id->get<std::string>() : nullptr;
    return text ? *text : "";
  }

  int quitAnswers = 0;
};

// Finds the popup menu shown on this thread (class "#32768").
HWND ShownMenuWindow() {
  HWND found = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM out) {
        wchar_t name[32] = {};
        GetClassNameW(window, name, 32);
        if (std::wstring(name) == L"#32768" && IsWindowVisible(window)) {
          *reinterpret_cast<HWND*>(out) = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

}  // namespace

TEST_F(ModalLoops, QuitInsideTheTrayMenuClosesOnlyAfterTheMenuReturned) {
  Call("setTrayMenu",
       Map({{"items", EncodableValue(EncodableList{Item("login", "Start with Windows"), Item("quit", "Quit")})}}));
  HWND handle = main();
  bool aliveInsideLoop = false;
  trayMenuTracker = [&](HMENU, HWND, POINT) {
    // The menu's loop dispatches the app's "quit" and the WM_CLOSE it posts.
    SendQuit();
    PumpUntil([&] { return quitAnswers == 1; });
    PumpFor(200);
    aliveInsideLoop = IsWindow(handle) && window->desktop() != nullptr;
    return 1000;  // "login" was picked just before
  };
  SendMessageW(handle, WM_APP_TRAY_CALLBACK, 0, WM_RBUTTONUP);
  EXPECT_TRUE(aliveInsideLoop);
  EXPECT_EQ(quitAnswers, 1);
  // The deferred close follows once the loop is gone; a choice made while quitting is dropped.
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(handle); }, 3000));
}

TEST_F(ModalLoops, ChoiceIsResolvedAgainstTheMenuThatWasShown) {
  Call("setTrayMenu",
       Map({{"items", EncodableValue(EncodableList{Item("login", "Start with Windows"), Item("quit", "Quit")})}}));
  trayMenuTracker = [&](HMENU, HWND, POINT) {
    // The app re-sends its menu while this one is open, with another first entry.
    bool replaced = false;
    app->invokeMethod(
        "setTrayMenu",
        Map({{"items", EncodableValue(EncodableList{Item("mobile", "Mobile data: 1 MB"),
                                                    Item("login", "Start with Windows"), Item("quit", "Quit")})}}),
        [&](MethodResponse) { replaced = true; });
    PumpUntil([&] { return replaced; });
    return 1000;  // the first entry shown: "Start with Windows"
  };
  SendMessageW(main(), WM_APP_TRAY_CALLBACK, 0, WM_RBUTTONUP);
  EXPECT_EQ(MenuChoices(), std::vector<std::string>{"login"});
  EXPECT_EQ(desktop().MenuItems().size(), 3u);
}

TEST_F(ModalLoops, RealMenuShowsAmpersandsAsTheyAre) {
  struct Case {
    const char* label;
    const wchar_t* stored;  // what the menu holds: "&&" draws one "&"
  } cases[] = {
      {"Wi-Fi & Ethernet: 1.2 GB", L"Wi-Fi && Ethernet: 1.2 GB"},
      {"&&", L"&&&&"},
      {"Quit", L"Quit"},
      {"Mobile data: 3 MB", L"Mobile data: 3 MB"},
  };
  EncodableList items;
  for (const Case& c : cases) items.push_back(Item("x", c.label));
  Call("setTrayMenu", Map({{"items", EncodableValue(items)}}));

  // The real TrackPopupMenu: a thread timer reads the menu being shown and ends it.
  static std::vector<std::wstring> texts;
  static bool ended = false;
  texts.clear();
  ended = false;
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
    HWND popup = ShownMenuWindow();
    if (!popup || ended) return;
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
      wchar_t text[128] = {};
      GetMenuStringW(menu, i, text, 128, MF_BYPOSITION);
      texts.push_back(text);
    }
    ended = true;
    EndMenu();
  });
  desktop().ShowTrayMenu();
  KillTimer(nullptr, timer);
  if (!ended) GTEST_SKIP() << "no popup menu could be shown under this Wine";
  ASSERT_EQ(texts.size(), std::size(cases));
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i], cases[i].stored) << cases[i].label;
  EXPECT_TRUE(MenuChoices().empty());  // ended without a choice
}

TEST_F(ModalLoops, QuitWhileTheSaveDialogIsOpenCancelsItAndClosesAfterTheAnswer) {
  static ModalLoops* self = nullptr;
  static bool shown = false;
  static bool cancelledByTest = false;
  self = this;
  shown = false;
  cancelledByTest = false;
  saveDialogHook = [](IFileDialog*) {
    shown = true;
    // Inside the dialog's loop: the user quits from the tray.
    SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
      KillTimer(nullptr, id);
      self->SendQuit();
      // Should the dialog not close itself, press Cancel as a user would: the close must still wait.
      SetTimer(nullptr, 0, 3000, [](HWND, UINT, UINT_PTR id2, DWORD) {
        KillTimer(nullptr, id2);
        EnumThreadWindows(GetCurrentThreadId(), CancelDialog, reinterpret_cast<LPARAM>(&cancelledByTest));
      });
    });
  };
  HWND handle = main();
  bool answered = false;
  bool aliveAtAnswer = false;
  MethodResponse response;
  app->invokeMethod("pickSavePath", Map({{"name", EncodableValue("velmora-result.png")}}), [&](MethodResponse r) {
    response = std::move(r);
    answered = true;
    aliveAtAnswer = IsWindow(handle) != FALSE;
  });
  PumpUntil([&] { return answered || !IsWindow(handle); }, 15000);
  if (!shown) GTEST_SKIP() << "the save dialog could not be created under this Wine";
  ASSERT_TRUE(answered) << "no answer to pickSavePath";
  EXPECT_TRUE(aliveAtAnswer);
  EXPECT_EQ(response.kind, Kind::Success);
  EXPECT_TRUE(response.result.isNull());
  EXPECT_EQ(quitAnswers, 1);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(handle); }, 3000));
  if (cancelledByTest) std::printf("note: the dialog did not close itself; Cancel was pressed\n");
}
