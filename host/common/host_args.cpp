#include "common/host_args.h"

#include <algorithm>

namespace vlm::host {

bool hasHiddenSwitch(const std::vector<std::string>& arguments) {
  return std::find(arguments.begin(), arguments.end(), kHiddenSwitch) != arguments.end();
}

Rect centreInWorkArea(const Rect& workArea, int width, int height) {
  Rect r;
  r.width = std::min(width, workArea.width);
  r.height = std::min(height, workArea.height);
  // C++ integer division truncates toward zero, as the placement rule wants.
  r.left = workArea.left + (workArea.width - r.width) / 2;
  r.top = workArea.top + (workArea.height - r.height) / 2;
  return r;
}

}  // namespace vlm::host
