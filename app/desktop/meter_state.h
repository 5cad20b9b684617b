#pragma once
// Everything the live meter keeps: its configuration, the host's tray and taskbar facts, the
// last reading and rates, and what was last sent to the host. DesktopMeter owns the one
// MeterState; the parts it hands the state to (TrayRenderer, MeterApi) read it and keep their
// own fields up to date. UI thread only.
#include <QHash>
#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>

#include "codec/encodable_value.h"
#include "core/brand.h"
#include "desktop/net_snapshot.h"

namespace vlm::app {

struct MeterState {
  // The configuration.
  bool enabled = true;
  bool unitBits = false;
  QString iconMode = QStringLiteral("total");
  bool taskbarMeter = true;
  QRgb accent = kDefaultAccent;
  // What the host reports.
  bool taskbarSupported = false;
  bool taskbarShown = false;
  bool windowShown = true;
  bool trayShown = true;
  // The counting.
  double down = 0;
  double up = 0;
  QString net = QStringLiteral("other");
  bool busy = false;
  QHash<QString, IfCounters> prev;
  int64_t lastMicros = 0;
  int64_t ticks = 0;
  // The tray and taskbar facts.
  bool lightTaskbar = false;
  int trayIconSize = 16;
  int taskbarHeight = 48;
  double taskbarScale = 1.0;
  std::optional<QImage> appIcon;
  bool loginEnabled = false;
  bool quitting = false;
  // What was last sent to the host; none sends the item again whatever it holds.
  std::optional<QString> lastTrayText, lastTrayIconKey, lastTaskbarKey;
  std::optional<EncodableList> lastMenu;
  bool trayRendering = false;
  bool taskbarRendering = false;
  bool trayShowsAppIcon = false;

  // Whether the last reading holds a mobile link.
  bool hasMobileInterface() const {
    for (const IfCounters& c : prev)
      if (c.kind == LinkKind::mobile) return true;
    return false;
  }
  // Drops every cache of what was sent, so that the next updates send everything.
  void dropAllCaches() {
    lastTaskbarKey.reset();
    lastMenu.reset();
    lastTrayText.reset();
    lastTrayIconKey.reset();
  }
};

}  // namespace vlm::app
