#pragma once
// Launch at login through an XDG autostart entry: a Desktop Entry file in
// $XDG_CONFIG_HOME/autostart whose command is the quoted program path and " --hidden".
// Qt-free.
#include <string>
#include <string_view>

namespace vlm::host {

// One command-line argument in double quotes, with the characters that stay special inside
// them (", `, $ and \) escaped by a backslash.
std::string QuoteExecArgument(std::string_view argument);
// The escapes of a Desktop Entry string value: \ as \\, newline, tab and carriage return as
// \n, \t and \r.
std::string EscapeDesktopString(std::string_view value);
// The Exec value as written in the file: the quoted program path and " --hidden", with a
// literal % doubled (it would start a field code) and the string escapes applied last.
std::string AutostartExecValue(std::string_view programPath);
// The whole entry file.
std::string AutostartEntryText(std::string_view programPath);

class LaunchAtLogin {
 public:
  // `autostartDir` is the folder of autostart entries, `programPath` the running program.
  LaunchAtLogin(std::string autostartDir, std::string programPath);

  // The folder from the environment: $XDG_CONFIG_HOME/autostart, or ~/.config/autostart.
  static std::string DefaultAutostartDir();
  static constexpr const char* kEntryFileName = "velmora.desktop";

  std::string entryPath() const;
  // On while our entry exists as a regular file with a [Desktop Entry] group that is not
  // marked Hidden=true or X-GNOME-Autostart-enabled=false.
  bool IsEnabled() const;
  // Writes (atomically) or removes the entry, then answers the state read back.
  bool Set(bool enabled) const;

 private:
  std::string dir_;
  std::string program_;
};

}  // namespace vlm::host
