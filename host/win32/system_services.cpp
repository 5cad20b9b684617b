#include "system_services.h"

#include "modal_loop.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <cstring>
#include <utility>

#include "common/desktop_calls.h"
#include "common/pixels.h"

namespace vlm::win32 {

namespace {

constexpr int kClipboardAttempts = 10;
constexpr DWORD kClipboardPauseMs = 20;

HGLOBAL CopyToGlobal(const uint8_t* data, size_t size) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!memory) return nullptr;
  void* target = GlobalLock(memory);
  if (!target) {
    GlobalFree(memory);
    return nullptr;
  }
  std::memcpy(target, data, size);
  GlobalUnlock(memory);
  return memory;
}

}  // namespace

bool CopyImageToClipboard(HWND owner, const ByteList& png, const ByteList& rgba, int width, int height) {
  const std::optional<ByteList> dib = vlm::host::MakeDib(rgba, width, height);
  if (!dib) return false;
  HGLOBAL bitmap = CopyToGlobal(dib->data(), dib->size());
  if (!bitmap) return false;
  HGLOBAL pngMemory = png.empty() ? nullptr : CopyToGlobal(png.data(), png.size());

  bool opened = false;
  for (int attempt = 0; attempt < kClipboardAttempts && !opened; ++attempt) {
    opened = OpenClipboard(owner) != 0;
    if (!opened) Sleep(kClipboardPauseMs);
  }
  if (!opened) {
    GlobalFree(bitmap);
    if (pngMemory) GlobalFree(pngMemory);
    return false;
  }
  EmptyClipboard();
  const bool placed = SetClipboardData(CF_DIB, bitmap) != nullptr;
  if (!placed) GlobalFree(bitmap);
  if (pngMemory) {
    const UINT pngFormat = RegisterClipboardFormatW(L"PNG");
    if (!pngFormat || !SetClipboardData(pngFormat, pngMemory)) GlobalFree(pngMemory);
  }
  CloseClipboard();
  return placed;
}

namespace {

// One showing of the dialog, opened in `folder` when given, else in Pictures. The chosen path
// and its folder (for a second showing); an empty path when cancelled.
std::wstring ShowSaveDialog(HWND owner, const std::wstring& fileName, IShellItem* folder, IShellItem** chosenFolder,
                            const SaveDialogHook& shownHook) {
  IFileSaveDialog* dialog = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                              reinterpret_cast<void**>(&dialog))) ||
      !dialog)
    return {};
  std::wstring result;
  const COMDLG_FILTERSPEC types[] = {{L"PNG image", L"*.png"}};
  dialog->SetFileTypes(1, types);
  dialog->SetFileTypeIndex(1);
  dialog->SetDefaultExtension(L"png");
  dialog->SetFileName(fileName.c_str());
  dialog->SetTitle(L"Save image");
  // No FOS_OVERWRITEPROMPT: the dialog would ask about the name as typed, while "card.jpg" is
  // written as "card.jpg.png". PickSavePath asks about the file that will be written.
  FILEOPENDIALOGOPTIONS options = 0;
  if (SUCCEEDED(dialog->GetOptions(&options)))
    dialog->SetOptions((options & ~FILEOPENDIALOGOPTIONS(FOS_OVERWRITEPROMPT)) | FOS_FORCEFILESYSTEM |
                       FOS_NOREADONLYRETURN);
  if (folder) {
    dialog->SetFolder(folder);
  } else {
    IShellItem* pictures = nullptr;
    if (SUCCEEDED(SHGetKnownFolderItem(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, IID_IShellItem,
                                       reinterpret_cast<void**>(&pictures))) &&
        pictures) {
      dialog->SetDefaultFolder(pictures);
      pictures->Release();
    }
  }
  if (shownHook) shownHook(dialog);
  HRESULT shown = E_FAIL;
  {
    // Quitting while the dialog is open cancels it; the close itself waits for Show to return.
    ModalLoop loop([dialog] { dialog->Close(HRESULT_FROM_WIN32(ERROR_CANCELLED)); });
    shown = dialog->Show(owner);
  }
  if (SUCCEEDED(shown)) {
    IShellItem* item = nullptr;
    if (SUCCEEDED(dialog->GetResult(&item)) && item) {
      PWSTR path = nullptr;
      if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
        result = path;
        CoTaskMemFree(path);
      }
      if (FAILED(item->GetParent(chosenFolder))) *chosenFolder = nullptr;
      item->Release();
    }
  }
  dialog->Release();
  return result;
}

BOOL CALLBACK AnswerNo(HWND window, LPARAM) {
  // The question is the dialog with a Yes button among this thread's windows.
  wchar_t name[32] = {};
  GetClassNameW(window, name, 32);
  if (std::wstring(name) == L"#32770" && GetDlgItem(window, IDYES)) PostMessageW(window, WM_COMMAND, IDNO, 0);
  return TRUE;
}

enum class Replace { yes, no, quitting };

std::wstring FileNameOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// "NAME already exists. Do you want to replace it?", as the system's own question reads.
Replace AskToReplace(HWND owner, const std::wstring& path) {
  const std::wstring text = FileNameOf(path) + L" already exists.\nDo you want to replace it?";
  bool quitting = false;
  int answer = IDNO;
  {
    // Quitting while the question is open answers it "No" and ends the save.
    ModalLoop loop([&quitting] {
      quitting = true;
      EnumThreadWindows(GetCurrentThreadId(), AnswerNo, 0);
    });
    answer = MessageBoxW(owner, text.c_str(), L"Confirm Save As", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
  }
  if (quitting) return Replace::quitting;
  return answer == IDYES ? Replace::yes : Replace::no;
}

}  // namespace

std::wstring PickSavePath(HWND owner, const std::wstring& fileName, const SaveDialogHook& shown) {
  std::wstring typed = fileName;
  std::wstring written;
  IShellItem* folder = nullptr;
  for (;;) {
    IShellItem* chosenFolder = nullptr;
    const std::wstring chosen = ShowSaveDialog(owner, typed, folder, &chosenFolder, shown);
    if (folder) folder->Release();
    folder = chosenFolder;
    if (chosen.empty()) break;
    const std::wstring path = vlm::host::PngPathFor(chosen);
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
      written = path;
      break;
    }
    const Replace answer = AskToReplace(owner, path);
    if (answer == Replace::yes) written = path;
    if (answer != Replace::no) break;
    // "No" opens the dialog again in the same folder with the name as typed, as the system's
    // own question does.
    typed = FileNameOf(chosen);
  }
  if (folder) folder->Release();
  return written;
}

std::wstring LaunchAtLoginCommand(const std::wstring& programPath) { return L"\"" + programPath + L"\" --hidden"; }

bool IsLaunchAtLoginEnabled() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  const LSTATUS status = RegQueryValueExW(key, kRunValueName, nullptr, &type, nullptr, nullptr);
  RegCloseKey(key);
  return status == ERROR_SUCCESS && type == REG_SZ;
}

bool SetLaunchAtLogin(bool enabled) {
  HKEY key = nullptr;
  // Created when missing (a fresh profile may lack it), so that turning the option on works.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
      ERROR_SUCCESS) {
    if (enabled) {
      wchar_t path[520] = {};
      const DWORD length = GetModuleFileNameW(nullptr, path, 520);
      // A cut-off path would start some other program: write nothing then.
      if (length > 0 && length < 520) {
        const std::wstring command = LaunchAtLoginCommand(path);
        RegSetValueExW(key, kRunValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
      }
    } else {
      RegDeleteValueW(key, kRunValueName);
    }
    RegCloseKey(key);
  }
  return IsLaunchAtLoginEnabled();
}

}  // namespace vlm::win32
