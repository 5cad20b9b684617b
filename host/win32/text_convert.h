#pragma once
// UTF-16 <-> UTF-8 and the process's own arguments.
#include <string>
#include <vector>

namespace vlm::win32 {

// A zero-terminated UTF-16 text to UTF-8; null or empty gives the empty text, and so does
// text that is not valid UTF-16.
std::string Utf8FromWide(const wchar_t* text);
std::string Utf8FromWide(const std::wstring& text);
// UTF-8 to UTF-16; bytes that are not valid UTF-8 become replacement characters.
std::wstring WideFromUtf8(const std::string& text);

// One command-line argument, read up to its zero or 32,767 characters, as UTF-8; empty
// when it is not valid UTF-16.
std::string CommandLineArgToUtf8(const wchar_t* argument);
// The arguments after the program name, split from the given command line by the standard
// rules (the process's own command line when null); empty when it cannot be split.
std::vector<std::string> ReadCommandLineArguments(const wchar_t* commandLine = nullptr);

}  // namespace vlm::win32
