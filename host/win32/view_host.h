#pragma once
// What the Windows host needs of the engine's view controller beyond the shared interface:
// the controller made for a Win32 main window, and the hook that sees every main-window
// message first. Each build provides one implementation: the Qt view when Qt for Windows is
// present, otherwise the test view (an empty child window and the messenger, for tests).
#include <windows.h>

#include <memory>
#include <optional>

#include "view/view_controller.h"

namespace vlm::win32 {

std::unique_ptr<ViewController> CreateViewController(const ViewOptions& options, std::string* error = nullptr);

// Makes the view a child of the main window in its toolkit's own terms, before the window
// takes it as its content; the content's visibility then follows the main window's.
void EmbedView(ViewController& view, HWND parent);

// Ends what the view's toolkit keeps for the whole process, once every view is gone: its worker
// threads finish their work (the app's last file writes among it) and are joined here.
void ReleaseViewToolkit();

// The engine's chance to consume a main-window message; nullopt when it did not.
std::optional<LRESULT> OfferMessageToView(ViewController& view, HWND window, UINT message, WPARAM wParam,
                                          LPARAM lParam);

}  // namespace vlm::win32
