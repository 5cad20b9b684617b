// What the program file itself carries and loads: the DPI awareness its manifest asks for, and
// system DLLs taken from System32 even when a DLL of the same name lies beside the program.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "win32_window.h"

namespace {

std::string ManifestOf(const wchar_t* program) {
  HMODULE image = LoadLibraryExW(program, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!image) return {};
  std::string text;
  if (HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    const DWORD size = SizeofResource(image, found);
    if (HGLOBAL loaded = LoadResource(image, found)) text.assign(static_cast<const char*>(LockResource(loaded)), size);
  }
  FreeLibrary(image);
  return text;
}

// The comma-separated list inside <tag ...>...</tag>, each entry trimmed.
std::vector<std::string> ElementList(const std::string& xml, const std::string& tag) {
  const size_t open = xml.find("<" + tag);
  if (open == std::string::npos) return {};
  const size_t start = xml.find('>', open);
  const size_t end = xml.find("</" + tag + ">", start);
  if (start == std::string::npos || end == std::string::npos) return {};
  std::vector<std::string> out;
  std::string item;
  for (size_t i = start + 1; i <= end; ++i) {
    if (i == end || xml[i] == ',') {
      const size_t b = item.find_first_not_of(" \t\r\n");
      const size_t e = item.find_last_not_of(" \t\r\n");
      out.push_back(b == std::string::npos ? std::string() : item.substr(b, e - b + 1));
      item.clear();
    } else {
      item += xml[i];
    }
  }
  return out;
}

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

}  // namespace

TEST(ProgramImage, ManifestAsksForPerMonitorAwarenessWithFallbacks) {
  const char* program = std::getenv("VLM_HOST_PROGRAM");
  ASSERT_NE(program, nullptr);
  const std::string manifest = ManifestOf(std::wstring(program, program + std::strlen(program)).c_str());
  ASSERT_FALSE(manifest.empty());
  // Windows takes the first entry it knows: 1703 and later per-monitor v2, 1607 per-monitor.
  EXPECT_EQ(ElementList(manifest, "dpiAwareness"), (std::vector<std::string>{"PerMonitorV2", "PerMonitor"}));
  // Releases before 1607 read only the older element.
  EXPECT_EQ(ElementList(manifest, "dpiAware"), std::vector<std::string>{"true/pm"});
}

TEST(ProgramImage, ShcoreBesideTheProgramIsNeverLoaded) {
  // The build puts the stand-in beside this program; it answers 192 DPI.
  ASSERT_NE(GetFileAttributesW((ProgramFolder() + L"Shcore.dll").c_str()), INVALID_FILE_ATTRIBUTES);
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  ASSERT_NE(dpi, 192);

  vlm::win32::Win32Window window;
  ASSERT_TRUE(window.Create(L"dll search", POINT{0, 0}, SIZE{400, 300}));
  RECT r{};
  GetWindowRect(window.GetHandle(), &r);
  EXPECT_EQ(r.right - r.left, MulDiv(400, dpi, 96));
  EXPECT_EQ(r.bottom - r.top, MulDiv(300, dpi, 96));
  // Nor is it left in the process under its own name.
  wchar_t loaded[MAX_PATH] = {};
  if (HMODULE shcore = GetModuleHandleW(L"Shcore.dll")) GetModuleFileNameW(shcore, loaded, MAX_PATH);
  EXPECT_EQ(std::wstring(loaded).find(ProgramFolder()), std::wstring::npos);
}
