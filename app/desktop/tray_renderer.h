#pragma once
// TrayRenderer: what the meter shows through the host while it is switched on: the tray text
// and tooltip, the tray icon (the speed, or the app icon while the taskbar meter shows the
// speed), the taskbar meter frame and the tray menu. Each is sent only when it differs from
// what was last sent (the caches in MeterState). A drawing or its send that fails is logged
// and tried again on the next update; it never fails the caller.
//
// UI thread only. trayRendering / taskbarRendering keep a second drawing from starting while
// one awaits the host: the later request is skipped, and the next tick catches up.
#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

#include "desktop/host_caller.h"
#include "desktop/meter_state.h"
#include "desktop/meter_channel.h"

namespace vlm::app {

class TrayRenderer {
 public:
  // Reads the configuration, rates and facts from `state` and keeps its caches there; talks
  // to the host through `host`; `today` gives today's usage for the menu.
  TrayRenderer(MeterState& state, HostCaller& host, std::function<DailyUsage()> today);

  // "↓ <down>", "↑ <up>" or both, by the icon mode.
  QString trayText() const;
  // The tray menu: today's totals, then "Open Velmora", "Start with Windows" and "Quit Velmora".
  EncodableList menuItems() const;

  // Tray text and tooltip, taskbar frame (while wanted and supported) and tray icon.
  QCoro::Task<> updateTray();
  QCoro::Task<> updateMenu();

 private:
  QCoro::Task<> updateTaskbar();

  MeterState& s_;
  HostCaller& host_;
  std::function<DailyUsage()> today_;
};

}  // namespace vlm::app
