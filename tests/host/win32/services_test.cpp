// Clipboard, launch at login, the save dialog and the share sheet, through the channel where
// the app reaches them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "common/desktop_calls.h"
#include "system_services.h"
#include "text_convert.h"
#include "win32_test_support.h"

using namespace vlm;
using namespace vlm::win32;
using namespace vlm::win32::testing;

namespace {

using Kind = MethodResponse::Kind;

// Runs a program and returns its standard output (and exit code).
struct RunResult {
  DWORD exitCode = 0;
  std::string out;
};

std::wstring EnvPath(const wchar_t* name) {
  wchar_t buffer[1024] = {};
  GetEnvironmentVariableW(name, buffer, 1024);
  return buffer;
}

// Starts a program with its output on a pipe; the caller reads and waits.
struct Child {
  PROCESS_INFORMATION process{};
  HANDLE read = nullptr;

  bool Start(const std::wstring& commandLine) {
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, &sa, 0)) return false;
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = write;
    si.hStdError = write;
    std::wstring line = commandLine;
    const BOOL ok = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &process);
    CloseHandle(write);
    return ok != FALSE;
  }
  std::string ReadLine() {
    std::string line;
    char c;
    DWORD got = 0;
    while (ReadFile(read, &c, 1, &got, nullptr) && got == 1 && c != '\n')
      if (c != '\r') line += c;
    return line;
  }
  RunResult Finish() {
    RunResult run;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read, buffer, sizeof(buffer), &got, nullptr) && got > 0) run.out.append(buffer, got);
    WaitForSingleObject(process.hProcess, 30000);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(read);
    return run;
  }
};

RunResult Helper(const std::wstring& arguments) {
  Child child;
  EXPECT_TRUE(child.Start(L"\"" + EnvPath(L"VLM_TEST_HELPER") + L"\" " + arguments));
  return child.Finish();
}

std::string Hex(const ByteList& bytes) {
  std::string out;
  char part[4];
  for (uint8_t b : bytes) {
    std::snprintf(part, sizeof(part), " %02x", b);
    out += part;
  }
  return out;
}

// The "dib-bytes"/"png-bytes" line of the helper's dump, or "" when missing.
std::string Field(const std::string& dump, const std::string& name) {
  std::istringstream lines(dump);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind(name + " ", 0) == 0) return line.substr(name.size());
  return "";
}

void PutTextOnClipboard(const char* text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const size_t n = std::strlen(text) + 1;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, n);
  std::memcpy(GlobalLock(memory), text, n);
  GlobalUnlock(memory);
  SetClipboardData(CF_TEXT, memory);
  CloseClipboard();
}

const ByteList kTwoPixels{255, 0, 0, 255, 0, 0, 255, 128};  // opaque red, half-transparent blue

}  // namespace

class Services : public HostFixture {};

TEST_F(Services, CopyImagePutsDibAndPngReadableByAnotherProcess) {
  const ByteList png{0x89, 'P', 'N', 'G', 1, 2, 3};
  const MethodResponse r = Call("copyImage", Map({{"png", EncodableValue(png)},
                                                  {"rgba", EncodableValue(kTwoPixels)},
                                                  {"width", EncodableValue(int32_t{2})},
                                                  {"height", EncodableValue(int32_t{1})}}));
  EXPECT_EQ(r.result, EncodableValue(true));
  const RunResult dump = Helper(L"clipboard-dump");
  EXPECT_EQ(dump.exitCode, 0u) << dump.out;
  EXPECT_NE(dump.out.find("dib 1 png 1"), std::string::npos) << dump.out;
  // 40-byte header (width 2, height 1, 1 plane, 32 bits, BI_RGB, image size 8), then B, G, R, A.
  ByteList header(40, 0);
  header[0] = 40;
  header[4] = 2;
  header[8] = 1;
  header[12] = 1;
  header[14] = 32;
  header[20] = 8;
  ByteList dib = header;
  const ByteList pixels{0, 0, 255, 255, 255, 0, 0, 128};
  dib.insert(dib.end(), pixels.begin(), pixels.end());
  // The system may round the block up; the bytes that matter come first.
  const std::string dibField = Field(dump.out, "dib-bytes");
  EXPECT_NE(dibField.find(Hex(dib)), std::string::npos) << dibField;
  EXPECT_NE(Field(dump.out, "png-bytes").find(Hex(png)), std::string::npos) << dump.out;
}

TEST_F(Services, CopyImageWithoutPngOffersOnlyTheBitmapAndKeepsRowsUpright) {
  // 1 x 2: top row white, bottom row black. A bottom-up DIB stores the black row first.
  const ByteList rgba{255, 255, 255, 255, 0, 0, 0, 255};
  EXPECT_EQ(Call("copyImage", Map({{"rgba", EncodableValue(rgba)},
                                   {"width", EncodableValue(int32_t{1})},
                                   {"height", EncodableValue(int32_t{2})}}))
                .result,
            EncodableValue(true));
  const RunResult dump = Helper(L"clipboard-dump");
  EXPECT_NE(dump.out.find("dib 1 png 0"), std::string::npos) << dump.out;
  EXPECT_NE(Field(dump.out, "dib-bytes").find(" 00 00 00 ff ff ff ff ff"), std::string::npos) << dump.out;
}

TEST_F(Services, BadCopyImageArgumentsAnswerFalseAndLeaveTheClipboard) {
  struct Case {
    const char* what;
    EncodableValue args;
  };
  ByteList seven = kTwoPixels;
  seven.pop_back();
  const Case cases[] = {
      {"width 0", Map({{"rgba", EncodableValue(kTwoPixels)},
                       {"width", EncodableValue(int32_t{0})},
                       {"height", EncodableValue(int32_t{1})}})},
      {"negative height", Map({{"rgba", EncodableValue(kTwoPixels)},
                               {"width", EncodableValue(int32_t{2})},
                               {"height", EncodableValue(int32_t{-1})}})},
      {"too few pixels", Map({{"rgba", EncodableValue(seven)},
                              {"width", EncodableValue(int32_t{2})},
                              {"height", EncodableValue(int32_t{1})}})},
      {"missing rgba", Map({{"width", EncodableValue(int32_t{2})}, {"height", EncodableValue(int32_t{1})}})},
      {"width as text", Map({{"rgba", EncodableValue(kTwoPixels)},
                             {"width", EncodableValue("2")},
                             {"height", EncodableValue(int32_t{1})}})},
      {"huge size", Map({{"rgba", EncodableValue(kTwoPixels)},
                         {"width", EncodableValue(int32_t{1 << 30})},
                         {"height", EncodableValue(int32_t{1 << 30})}})},
      {"no argument", EncodableValue()},
  };
  for (const Case& c : cases) {
    PutTextOnClipboard("before");
    EXPECT_EQ(Call("copyImage", c.args).result, EncodableValue(false)) << c.what;
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT)) << c.what;
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB)) << c.what;
  }
}

TEST_F(Services, CopyImageWaitsBrieflyForABusyClipboard) {
  const EncodableValue args = Map({{"rgba", EncodableValue(kTwoPixels)},
                                   {"width", EncodableValue(int32_t{2})},
                                   {"height", EncodableValue(int32_t{1})}});
  {
    // Held for 100 ms: the retries get it.
    Child holder;
    ASSERT_TRUE(holder.Start(L"\"" + EnvPath(L"VLM_TEST_HELPER") + L"\" clipboard-hold 100"));
    EXPECT_EQ(holder.ReadLine(), "held");
    EXPECT_EQ(Call("copyImage", args).result, EncodableValue(true));
    holder.Finish();
  }
  {
    // Held for two seconds: about 200 ms of retries are not enough.
    Child holder;
    ASSERT_TRUE(holder.Start(L"\"" + EnvPath(L"VLM_TEST_HELPER") + L"\" clipboard-hold 2000"));
    EXPECT_EQ(holder.ReadLine(), "held");
    EXPECT_EQ(Call("copyImage", args).result, EncodableValue(false));
    holder.Finish();
  }
}

TEST_F(Services, LaunchAtLoginWritesTheQuotedProgramPathAndReadsItBack) {
  EXPECT_EQ(Call("setLaunchAtLogin", Map({{"enabled", EncodableValue(true)}})).result, EncodableValue(true));
  EXPECT_EQ(Call("getLaunchAtLogin").result, EncodableValue(true));
  wchar_t program[520] = {};
  GetModuleFileNameW(nullptr, program, 520);
  wchar_t value[1100] = {};
  DWORD size = sizeof(value);
  DWORD type = 0;
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, kRunKey, L"Velmora", RRF_RT_ANY, &type, value, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD{REG_SZ});
  EXPECT_EQ(std::wstring(value), L"\"" + std::wstring(program) + L"\" --hidden");

  // A mistyped argument counts as false: the value goes away.
  EXPECT_EQ(Call("setLaunchAtLogin", Map({{"enabled", EncodableValue("yes")}})).result, EncodableValue(false));
  EXPECT_EQ(Call("getLaunchAtLogin").result, EncodableValue(false));
  EXPECT_NE(RegGetValueW(HKEY_CURRENT_USER, kRunKey, L"Velmora", RRF_RT_ANY, nullptr, nullptr, nullptr), ERROR_SUCCESS);

  // Someone else's expandable value of that name does not count as on.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const wchar_t other[] = L"%ProgramFiles%\\Velmora.exe";
  RegSetValueExW(key, L"Velmora", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(other), sizeof(other));
  EXPECT_EQ(Call("getLaunchAtLogin").result, EncodableValue(false));
  RegDeleteValueW(key, L"Velmora");
  RegCloseKey(key);
}

TEST_F(Services, CancelledSaveDialogAnswersNull) {
  std::wstring proposed;
  std::wstring title;
  static bool cancelled = false;
  cancelled = false;
  saveDialogHook = [&](IFileDialog* dialog) {
    PWSTR name = nullptr;
    if (SUCCEEDED(dialog->GetFileName(&name)) && name) {
      proposed = name;
      CoTaskMemFree(name);
    }
    // Once the dialog's own loop runs, a thread timer finds the dialog and cancels it.
    SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR id, DWORD) {
      EnumThreadWindows(GetCurrentThreadId(), CancelDialog, reinterpret_cast<LPARAM>(&cancelled));
      if (cancelled) KillTimer(nullptr, id);
    });
  };
  const MethodResponse r = Call("pickSavePath", Map({{"name", EncodableValue("velmora-result.png")}}));
  saveDialogHook = nullptr;
  if (!cancelled && proposed.empty()) GTEST_SKIP() << "the save dialog could not be created under this Wine";
  EXPECT_EQ(r.kind, Kind::Success);
  EXPECT_TRUE(r.result.isNull());
  EXPECT_EQ(proposed, L"velmora-result.png");
}

// Drives the save dialog and the replace question as a user would, from a thread timer
// inside their loops: the first dialog gets the typed name in the test's folder and Save, the
// question gets the case's answer, a dialog shown again is recorded and cancelled.
struct SaveDriver {
  std::wstring folder;
  std::wstring typed;
  int answer = IDNO;
  int dialogs = 0;
  std::wstring reopenedWith;  // the name proposed by a second showing
  std::vector<std::wstring> questions;
  HWND pressed = nullptr;  // the last window a button was pressed in, and when
  int pressedAt = 0;
  int ticks = 0;
  bool givingUp = false;  // the case took too long: cancel whatever opens

  static SaveDriver*& Current() {
    static SaveDriver* driver = nullptr;
    return driver;
  }

  static BOOL CALLBACK Visit(HWND window, LPARAM) {
    SaveDriver& d = *Current();
    wchar_t name[32] = {};
    GetClassNameW(window, name, 32);
    if (std::wstring(name) != L"#32770" || !IsWindowVisible(window)) return TRUE;
    // A press is repeated only when the window is still there two seconds later.
    if (window == d.pressed && d.ticks - d.pressedAt < 20) return TRUE;
    const bool again = window == d.pressed;
    d.pressed = window;
    d.pressedAt = d.ticks;
    if (GetDlgItem(window, IDYES)) {  // a Yes/No question
      wchar_t text[512] = {};
      GetDlgItemTextW(window, 0xFFFF, text, 512);
      if (!again) d.questions.push_back(text);
      PostMessageW(window, WM_COMMAND, d.givingUp ? IDNO : d.answer, 0);
    } else {
      PostMessageW(window, WM_COMMAND, d.dialogs == 1 && !d.givingUp ? IDOK : IDCANCEL, 0);
    }
    return TRUE;
  }

  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    SaveDriver* d = Current();
    if (!d) return;
    if (++d->ticks > 150) d->givingUp = true;  // fifteen seconds
    EnumThreadWindows(GetCurrentThreadId(), Visit, 0);
  }

  void Shown(IFileDialog* dialog) {
    ++dialogs;
    if (dialogs == 1) {
      IShellItem* item = nullptr;
      if (SUCCEEDED(
              SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(&item)))) {
        dialog->SetFolder(item);
        item->Release();
      }
      dialog->SetFileName(typed.c_str());
    } else {
      PWSTR name = nullptr;
      if (SUCCEEDED(dialog->GetFileName(&name)) && name) {
        reopenedWith = name;
        CoTaskMemFree(name);
      }
    }
  }
};

TEST_F(Services, SaveDialogAsksAboutReplacingTheFileThatWillBeWritten) {
  // The app writes "card.jpg" as "card.jpg.png": that is the file to ask about, and "No"
  // opens the dialog again.
  struct Case {
    const wchar_t* typed;
    const wchar_t* existing;  // a file already in the folder
    int answer;
    const wchar_t* asked;   // the file the question names; null: no question
    const wchar_t* result;  // the file answered; null: no path
    bool reopened;
  } cases[] = {
      {L"card.jpg", L"card.jpg", IDNO, nullptr, L"card.jpg.png", false},
      {L"card.jpg", L"card.jpg.png", IDYES, L"card.jpg.png", L"card.jpg.png", false},
      {L"card.jpg", L"card.jpg.png", IDNO, L"card.jpg.png", nullptr, true},
      {L"shot.png", L"shot.png", IDYES, L"shot.png", L"shot.png", false},
      {L"fresh", nullptr, IDNO, nullptr, L"fresh.png", false},
  };
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"vlm-save-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  for (const Case& c : cases) {
    const std::string label = Utf8FromWide(std::wstring(c.typed) + L" over " + (c.existing ? c.existing : L"-") +
                                           (c.answer == IDYES ? L", yes" : L", no"));
    std::wstring existing;
    if (c.existing) {
      existing = folder + L"\\" + c.existing;
      HANDLE file = CreateFileW(existing.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      ASSERT_NE(file, INVALID_HANDLE_VALUE) << label;
      CloseHandle(file);
    }
    SaveDriver driver;
    driver.folder = folder;
    driver.typed = c.typed;
    driver.answer = c.answer;
    SaveDriver::Current() = &driver;
    saveDialogHook = [&driver](IFileDialog* dialog) { driver.Shown(dialog); };
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, SaveDriver::Tick);
    const MethodResponse r = Call("pickSavePath", Map({{"name", EncodableValue("velmora-result.png")}}));
    KillTimer(nullptr, timer);
    saveDialogHook = nullptr;
    SaveDriver::Current() = nullptr;
    if (!existing.empty()) DeleteFileW(existing.c_str());
    if (driver.dialogs == 0) GTEST_SKIP() << "the save dialog could not be created under this Wine";

    EXPECT_EQ(r.kind, Kind::Success) << label;
    std::vector<std::wstring> asked;
    if (c.asked) asked.push_back(std::wstring(c.asked) + L" already exists.\nDo you want to replace it?");
    EXPECT_EQ(driver.questions, asked) << label;
    if (c.result) {
      ASSERT_TRUE(r.result.is<std::string>()) << label;
      const std::wstring path = WideFromUtf8(*r.result.get<std::string>());
      EXPECT_EQ(CompareStringOrdinal(path.c_str(), -1, (folder + L"\\" + c.result).c_str(), -1, TRUE), CSTR_EQUAL)
          << label << ": " << Utf8FromWide(path);
    } else {
      EXPECT_TRUE(r.result.isNull()) << label;
    }
    EXPECT_FALSE(driver.givingUp) << label << ": the dialogs had to be cancelled";
    EXPECT_EQ(driver.dialogs, c.reopened ? 2 : 1) << label;
    if (c.reopened) {
      EXPECT_EQ(vlm::host::PngPathFor(driver.reopenedWith), c.asked) << label << ": the name as typed";
    }
  }
  RemoveDirectoryW(folder.c_str());
}

TEST_F(Services, ShareSheetAnswersFalseWhereItIsMissing) {
  // Wine registers no share broker: both methods must answer false, not fail or hang.
  for (const char* method : {"shareText", "shareImage"}) {
    const MethodResponse r = Call(method, Map({{"title", EncodableValue("")},
                                               {"text", EncodableValue("Down 94 Mbps")},
                                               {"path", EncodableValue("C:\\nope.png")}}));
    EXPECT_EQ(r.kind, Kind::Success) << method;
    ASSERT_TRUE(r.result.is<bool>()) << method;
    if (*r.result.get<bool>()) GTEST_SKIP() << "this system has a share sheet; the failure path is not reachable";
    EXPECT_EQ(r.result, EncodableValue(false)) << method;
  }
  EXPECT_EQ(Call("shareText").result, EncodableValue(false));
}
