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
