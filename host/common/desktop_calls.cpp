/*
 * Turns one named channel call into a call on the host and a reply. The name is resolved to a
 * DesktopMethod, the matching case decodes what it needs from the arguments, calls the host and
 * answers through the result. Bad or missing arguments do not produce an error reply: they become
 * defaults, or the host call is skipped. No state is kept here between calls.
 */
#include "common/desktop_calls.h"

#include "common/desktop_arguments.h"
#include "common/desktop_wire.h"

namespace vlm::host {

void AnswerDesktopCall(DesktopCalls& host, const MethodCall& call, MethodResult result) {
  const std::optional<DesktopMethod> method = FindDesktopMethod(call.method);
  if (!method) {
    result.notImplemented();
    return;
  }
  const EncodableValue& args = call.arguments;
  switch (*method) {
    case DesktopMethod::GetInterfaces:
      result.replyEncoded(InterfaceTableReply(host.ReadInterfaces()));
      return;
    case DesktopMethod::TrayIconSize:
      result.success(EncodableValue(host.TrayIconSize()));
      return;
    case DesktopMethod::IsLightTaskbar:
      result.success(EncodableValue(host.IsLightTaskbar()));
      return;
    case DesktopMethod::SetTray:
      // Without a usable flag the tray is shown, while the taskbar meter and close-to-tray fall
      // back to false.
      host.SetTray(GetBoolArgument(args, kKeyVisible, true));
      result.success();
      return;
    case DesktopMethod::SetTrayIcon: {
      const std::optional<int32_t> size = GetInt32Argument(args, kKeySize);
      const ByteList* rgba = GetBytesArgument(args, kKeyRgba);
      // Only presence is checked, so the host gets the size and the bytes as they were sent. The
      // reply is the same empty success when the icon was skipped.
      if (size && rgba) host.SetTrayIcon(*size, *rgba);
      result.success();
      return;
    }
    case DesktopMethod::SetTrayAppIcon:
      host.SetTrayAppIcon();
      result.success();
      return;
    case DesktopMethod::WindowShown:
      result.success(EncodableValue(host.WindowShown()));
      return;
    case DesktopMethod::TaskbarInfo: {
      const TaskbarFacts facts = host.MeasureTaskbar();
      // The three keys are sent even when the taskbar is unsupported; facts the host left
      // untouched arrive as false, 0 and 1.0.
      EncodableMap info;
      info.emplace(kKeySupported, facts.supported);
      info.emplace(kKeyHeight, facts.height);
      info.emplace(kKeyScale, facts.scale);
      result.success(EncodableValue(std::move(info)));
      return;
    }
    case DesktopMethod::SetTaskbarMeter:
      host.SetTaskbarMeter(GetBoolArgument(args, kKeyVisible, false));
      result.success();
      return;
    case DesktopMethod::SetTaskbarFrame: {
      const std::optional<int32_t> width = GetInt32Argument(args, kKeyWidth);
      const std::optional<int32_t> height = GetInt32Argument(args, kKeyHeight);
      const ByteList* rgba = GetBytesArgument(args, kKeyRgba);
      if (width && height && rgba) host.SetTaskbarFrame(*width, *height, *rgba);
      result.success();
      return;
    }
    case DesktopMethod::AppIcon: {
      const std::optional<int32_t> size = GetInt32Argument(args, kKeySize);
      // A missing size skips the host and yields an empty list, so it ends in the same valueless
      // success as a size that has no pixels. The number itself is not range-checked here.
      ByteList pixels = size ? host.AppIconPixels(*size) : ByteList{};
      if (pixels.empty())
        result.success();
      else
        result.success(EncodableValue(std::move(pixels)));
      return;
    }
    case DesktopMethod::SetTrayText:
      host.SetTrayText(GetStringArgument(args, kKeyTooltip));
      result.success();
      return;
    case DesktopMethod::SetTrayMenu:
      host.SetTrayMenu(ParseTrayMenuItems(args));
      result.success();
      return;
    case DesktopMethod::ShowWindow:
      host.ShowMainWindow();
      result.success();
      return;
    case DesktopMethod::HideWindow:
      host.HideMainWindow();
      result.success();
      return;
    case DesktopMethod::TrayAvailable:
      result.success(EncodableValue(host.TrayAvailable()));
      return;
    case DesktopMethod::SetCloseToTray:
      host.SetCloseToTray(GetBoolArgument(args, kKeyEnabled, false));
      result.success();
      return;
    case DesktopMethod::Quit:
      host.Quit();
      result.success();
      host.CloseMainWindow();
      return;
    case DesktopMethod::ShareText:
    case DesktopMethod::ShareImage: {
      // The path is read for an image only, so one sent along with shareText is ignored. An image
      // call without a path reaches the host with an empty path, just as a text does.
      const std::string path = *method == DesktopMethod::ShareImage ? GetStringArgument(args, kKeyPath) : std::string();
      result.success(
          EncodableValue(host.Share(GetStringArgument(args, kKeyTitle), GetStringArgument(args, kKeyText), path)));
      return;
    }
    case DesktopMethod::CopyImage: {
      const ByteList* png = GetBytesArgument(args, kKeyPng);
      const ByteList* rgba = GetBytesArgument(args, kKeyRgba);
      const std::optional<int32_t> width = GetInt32Argument(args, kKeyWidth);
      const std::optional<int32_t> height = GetInt32Argument(args, kKeyHeight);
      // The tests run left to right, so the pixels and sizes are dereferenced only once they are
      // known to exist. If one is missing the host is not asked and the app gets false. The PNG
      // pointer is passed on even when null.
      const bool placed = rgba && width && height && host.PutImageOnClipboard(png, *rgba, *width, *height);
      result.success(EncodableValue(placed));
      return;
    }
    case DesktopMethod::PickSavePath: {
      // A missing name reaches the host as empty text. A path is answered as text, and nullopt as
      // a success without a value, so cancelling is not an error to the app.
      const std::optional<std::string> path = host.AskSavePath(GetStringArgument(args, kKeyName));
      if (path)
        result.success(EncodableValue(*path));
      else
        result.success();
      return;
    }
    case DesktopMethod::GetLaunchAtLogin:
      result.success(EncodableValue(host.LaunchesAtLogin()));
      return;
    case DesktopMethod::SetLaunchAtLogin:
      // A call without a usable flag counts as false and so asks the host to turn launching at
      // login off.
      result.success(EncodableValue(host.SetLaunchesAtLogin(GetBoolArgument(args, kKeyEnabled, false))));
      return;
  }
  // Each case above returns, so this is reached only by a method that has a name in the table but
  // no case here. It keeps such a call from going unanswered.
  result.notImplemented();
}

}  // namespace vlm::host
