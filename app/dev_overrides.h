#pragma once
// Development options of the whole program, read from the environment once, when the app
// starts (AppRuntime), and handed down as options to what they change. Screenshots, the
// tests that run the whole program as a child process and development against local
// services use them; unset, the app is what users run. The README lists the variables.
#include <QByteArray>
#include <QColor>
#include <QString>
#include <QUrl>
#include <chrono>

namespace vlm::app {

struct DevOverrides {
  QString theme;  // VELMORA_DEV_THEME: "", "light" or "dark"
  int page = -1;  // VELMORA_DEV_PAGE: 0..4, or -1
  QColor accent;  // VELMORA_DEV_ACCENT (#RRGGBB): the accent instead of the preference
  // VELMORA_DEV_SPEEDTEST ("https://host:port[/prefix]" or "URL;CA-FILE"): the speed test
  // against another service (a local one in development), trusting the CA file's
  // certificates on top of the system's. Unset: the public service.
  QUrl speedTestBase;
  QByteArray speedTestCaPem;
  // VELMORA_DEV_SITE (the same form): the update check asks that site instead of the
  // product's (tests and tools point it at loopback). Unset: the product site.
  QString site;
  QByteArray siteCaPem;
  // VELMORA_DEV_TEXT_SCALE (0.5..3): the text size instead of the system's, 0 when unset.
  double textScale = 0;
  // VELMORA_DEV_TICK_MS: the meter's tick instead of one second, 0 when unset (the periodic
  // save comes sooner).
  std::chrono::milliseconds meterTick{0};
  // VELMORA_DEV_USAGE_WRITE_DELAY_MS: each background write of usage.json is held this long
  // (a slow disk), 0 when unset.
  std::chrono::milliseconds usageWriteHold{0};

  static DevOverrides fromEnvironment();
};

}  // namespace vlm::app
