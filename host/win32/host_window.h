#pragma once
// The main window: embeds the engine's view and owns the desktop channel object.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "close_router.h"
#include "desktop_integration.h"
#include "view/view_controller.h"
#include "win32_window.h"

namespace vlm::win32 {

// What the engine is started with.
struct EngineProject {
  std::string dataDirectory;                // the folder "data" beside the program
  std::vector<std::string> entryArguments;  // the host's own arguments, UTF-8, in order
};

// The project for the running program: "data" beside the executable.
EngineProject DefaultEngineProject();

class HostWindow : public Win32Window {
 public:
  HostWindow(EngineProject project, bool startHidden, NotifyIconFunction notify = {}, TaskbarMeterOptions taskbar = {},
             ModalDialogs dialogs = {});
  ~HostWindow() override;

  ViewController* view() const { return view_.get(); }
  DesktopIntegration* desktop() const { return desktop_.get(); }

 protected:
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  bool OnCreated() override;
  void OnDestroying() override;

 private:
  EngineProject project_;
  std::unique_ptr<ViewController> view_;
  std::unique_ptr<DesktopIntegration> desktop_;
  bool startHidden_;
  NotifyIconFunction notify_;
  TaskbarMeterOptions taskbar_;
  ModalDialogs dialogs_;
  CloseRouter closeRouter_;
};

}  // namespace vlm::win32
