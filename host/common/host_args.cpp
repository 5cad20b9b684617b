/*
 * Interprets the program's arguments and places a window in the middle of a work area.
 * readCommandLine collects switches in one pass and picks the text to print only afterwards, so
 * the order of known switches does not matter. An unknown argument ends the pass at once with a
 * refusal.
 */
#include "common/host_args.h"

#include <algorithm>

namespace vlm::host {

bool hasHiddenSwitch(const std::vector<std::string>& arguments) {
  return std::find(arguments.begin(), arguments.end(), kHiddenSwitch) != arguments.end();
}

std::string versionText() { return std::string("Velmora ") + VLM_HOST_VERSION + " (build " + VLM_HOST_BUILD + ")"; }

CommandLineRequest readCommandLine(const std::vector<std::string>& arguments) {
  CommandLineRequest request;
  bool help = false;
  bool version = false;
  // The list must not include the program's own name, which would be refused as unknown.
  for (const std::string& a : arguments) {
    if (a == kHiddenSwitch) {
      request.hidden = true;
    } else if (a == "--help" || a == "-h" || a == "/?") {
      help = true;
    } else if (a == "--version") {
      version = true;
    } else {
      // Only printable ASCII is echoed: the line goes to a terminal.
      std::string shown;
      for (char c : a) shown += (c >= 0x20 && c < 0x7f) ? c : '?';
      request.kind = CommandLineRequest::Kind::Refuse;
      request.text = "velmora: unknown argument \"" + shown + "\" (velmora --help lists the arguments)\n";
      request.exitCode = 2;
      return request;
    }
  }
  // Help wins over version when both are given; its text starts with the version line anyway.
  if (help) {
    request.kind = CommandLineRequest::Kind::Print;
    request.text = versionText() +
                   "\n"
                   "Usage: velmora [--hidden]\n"
                   "  --hidden    start in the tray only, without showing the window\n"
                   "  --help      show this text\n"
                   "  --version   show the version\n";
  } else if (version) {
    request.kind = CommandLineRequest::Kind::Print;
    request.text = versionText() + "\n";
  }
  return request;
}

Rect centreInWorkArea(const Rect& workArea, int width, int height) {
  Rect r;
  // Limiting the size first keeps the leftover space from going negative: a width of 1400 in a
  // work area of 1000 becomes 1000 and starts at the area's left edge.
  r.width = std::min(width, workArea.width);
  r.height = std::min(height, workArea.height);
  // C++ integer division truncates toward zero, as the placement rule wants.
  r.left = workArea.left + (workArea.width - r.width) / 2;
  r.top = workArea.top + (workArea.height - r.height) / 2;
  return r;
}

}  // namespace vlm::host
