#pragma once
// The app-to-host methods of the "vlm/desktop" channel, answered the same way by both hosts:
// the method is looked up by its exact name, its arguments decoded by the channel's rules
// (desktop_arguments.h) and the answer encoded; what each method does is the host's. Every
// call is answered exactly once, before AnswerDesktopCall returns. Qt-free.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "channel/method_channel.h"
#include "common/interface_reply.h"
#include "common/tray_menu.h"

namespace vlm::host {

// The taskbar as "taskbarInfo" describes it.
struct TaskbarFacts {
  bool supported = false;  // it can hold the meter
  int32_t height = 0;      // its thickness in pixels
  double scale = 1.0;      // its DPI / 96
};

// What a host does for each method, with the arguments decoded.
class DesktopCalls {
 public:
  virtual ~DesktopCalls() = default;

  virtual InterfaceTable ReadInterfaces() = 0;
  virtual int32_t TrayIconSize() = 0;
  virtual bool IsLightTaskbar() = 0;
  virtual void SetTray(bool visible) = 0;
  // Only when both arguments came.
  virtual void SetTrayIcon(int32_t size, const ByteList& rgba) = 0;
  virtual void SetTrayAppIcon() = 0;
  // The main window is visible and not minimised; the answer counts as sent to the app.
  virtual bool WindowShown() = 0;
  virtual TaskbarFacts MeasureTaskbar() = 0;
  virtual void SetTaskbarMeter(bool visible) = 0;
  // Only when all three arguments came.
  virtual void SetTaskbarFrame(int32_t width, int32_t height, const ByteList& rgba) = 0;
  // Empty when there are no pixels at that size.
  virtual ByteList AppIconPixels(int32_t size) = 0;
  virtual void SetTrayText(const std::string& tooltip) = 0;
  virtual void SetTrayMenu(std::vector<TrayMenuItem> items) = 0;
  virtual void ShowMainWindow() = 0;
  virtual void HideMainWindow() = 0;
  virtual void SetCloseToTray(bool enabled) = 0;
  // Whether the desktop shows tray icons at all.
  virtual bool TrayAvailable() = 0;
  // "quit": Quit before the answer, CloseMainWindow after it (the close may end the view
  // that carries the answer).
  virtual void Quit() = 0;
  virtual void CloseMainWindow() = 0;
  // `path` is empty for a text.
  virtual bool Share(const std::string& title, const std::string& text, const std::string& path) = 0;
  // Only when the pixels and both sizes came; `png` may be missing.
  virtual bool PutImageOnClipboard(const ByteList* png, const ByteList& rgba, int32_t width, int32_t height) = 0;
  // The path that will be written (PngPathFor of the chosen one): a replace question, if any,
  // names that file. nullopt when the dialog was cancelled or failed.
  virtual std::optional<std::string> AskSavePath(const std::string& name) = 0;
  virtual bool LaunchesAtLogin() = 0;
  // The state read back afterwards.
  virtual bool SetLaunchesAtLogin(bool enabled) = 0;
};

// The file the app writes for a chosen save path: ".png" is added unless the name already
// ends so, in any letter case ("card.jpg" is written as "card.jpg.png").
template <typename Char>
std::basic_string<Char> PngPathFor(std::basic_string<Char> chosen) {
  constexpr char kSuffix[] = ".png";
  bool png = chosen.size() >= 4;
  for (size_t i = 0; png && i < 4; ++i) {
    const Char c = chosen[chosen.size() - 4 + i];
    png = c == Char(kSuffix[i]) || (i > 0 && c == Char(kSuffix[i] - 'a' + 'A'));
  }
  if (!png) chosen += std::basic_string<Char>{Char('.'), Char('p'), Char('n'), Char('g')};
  return chosen;
}

// Answers one call: the host's work for a known method, the not-implemented reply for any
// other name (also one that differs only in letter case).
void AnswerDesktopCall(DesktopCalls& host, const MethodCall& call, MethodResult result);

}  // namespace vlm::host
