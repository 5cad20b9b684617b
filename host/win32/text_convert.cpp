/*
 * Converts in two passes, one call to measure and one to fill a string of that size. Failures come
 * back as empty text, so a caller cannot tell them from empty input.
 */
#include "text_convert.h"

#include <windows.h>
#include <shellapi.h>

namespace vlm::win32 {

namespace {

std::string ToUtf8(const wchar_t* text, int length) {
  if (!text || length <= 0) return {};
  // The length is explicit, so size counts no terminator: one U+00E9 gives 2 bytes. A lone
  // surrogate gives 0 here because of the strict flag.
  int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<size_t>(size), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, out.data(), size, nullptr, nullptr) != size)
    return {};
  return out;
}

}  // namespace

std::string Utf8FromWide(const wchar_t* text) {
  if (!text) return {};
  return ToUtf8(text, static_cast<int>(wcslen(text)));
}

std::string Utf8FromWide(const std::wstring& text) { return ToUtf8(text.c_str(), static_cast<int>(text.size())); }

std::wstring WideFromUtf8(const std::string& text) {
  if (text.empty()) return {};
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return {};
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

std::string CommandLineArgToUtf8(const wchar_t* argument) {
  if (!argument) return {};
  return ToUtf8(argument, static_cast<int>(wcsnlen(argument, 32767)));
}

std::vector<std::string> ReadCommandLineArguments(const wchar_t* commandLine) {
  std::vector<std::string> out;
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(commandLine ? commandLine : GetCommandLineW(), &count);
  if (!argv) return out;
  // Starts at 1 to skip the program name. An argument that cannot be converted still adds an empty
  // entry, so later ones keep their positions.
  for (int i = 1; i < count; ++i) out.push_back(CommandLineArgToUtf8(argv[i]));
  // The array and its strings are one block, freed once after the copies.
  LocalFree(argv);
  return out;
}

}  // namespace vlm::win32
