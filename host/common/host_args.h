#pragma once
// Logic both hosts share: argument handling and window geometry. Qt-free.
#include <string>
#include <vector>

namespace vlm::host {

inline constexpr const char* kHiddenSwitch = "--hidden";
inline constexpr const char* kDesktopChannel = "vlm/desktop";
inline constexpr const char* kWindowTitle = "Velmora";
inline constexpr int kWindowWidth = 1120;
inline constexpr int kWindowHeight = 760;
inline constexpr int kMinWindowWidth = 400;
inline constexpr int kMinWindowHeight = 640;

// True when one argument is exactly "--hidden" (case-sensitive, nothing before or after).
bool hasHiddenSwitch(const std::vector<std::string>& arguments);

// What the command line asks for, decided before a display or a window is touched.
struct CommandLineRequest {
  enum class Kind { Start, Print, Refuse };
  Kind kind = Kind::Start;
  bool hidden = false;  // Start: "--hidden" was given
  std::string text;     // Print: for standard output; Refuse: one line for standard error
  int exitCode = 0;     // Print: 0; Refuse: 2
};
// "--help" (or "-h", "/?") and "--version" are answered on standard output; an argument the
// program does not know is refused, rather than starting the interface with it ignored.
CommandLineRequest readCommandLine(const std::vector<std::string>& arguments);
// "Velmora VERSION (build N)".
std::string versionText();

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// Centres a window of the given size on the work area, shrunk to fit; halves round
// toward zero.
Rect centreInWorkArea(const Rect& workArea, int width, int height);

}  // namespace vlm::host
