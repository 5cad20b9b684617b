#pragma once
// A DesktopMeter on its own messenger with a scripted host, a hand-driven clock and no tick
// timer: tests call tick() and move the clock themselves. channel() reaches the meter made, as
// the app's runtime hands a channel to its own.
#include <QDateTime>
#include <QTemporaryDir>
#include <memory>

#include "desktop/desktop_meter.h"
#include "fake_host.h"

namespace vlm::testing {

struct MeterRig {
  QTemporaryDir dir;
  MessengerPair pair{qtPoster()};
  FakeHost host{pair.host()};
  int64_t micros = 5'000'000;
  QDateTime now = QDateTime(QDate(2026, 3, 7), QTime(9, 5, 1));
  std::unique_ptr<app::DesktopMeter> meter;
  // How the usage file is written (default: the store's own); set before make().
  app::DesktopUsageStore::Writer writer;

  app::MeterChannel channel() const { return app::MeterChannel(meter.get()); }
  QString usagePath() const { return dir.filePath(QStringLiteral("usage.json")); }
  QString shareDir() const { return dir.filePath(QStringLiteral("tmp/Velmora/share")); }

  app::DesktopMeter& make(app::DesktopMeter::Config config = {}, bool startIt = true) {
    app::DesktopMeter::Options o;
    o.elapsedMicros = [this] { return micros; };
    o.now = [this] { return now; };
    o.tickTimer = false;
    o.shareDir = shareDir();
    meter = std::make_unique<app::DesktopMeter>(pair.app(),
                                                std::make_unique<app::DesktopUsageStore>(usagePath(), writer), o);
    meter->applyConfig(config);
    if (startIt) await(meter->start());
    return *meter;
  }
  // Moves both clocks on and runs one tick to its end.
  void tick(double seconds = 1.0) {
    advance(seconds);
    await(meter->tick());
  }
  void advance(double seconds) {
    micros += int64_t(seconds * 1'000'000);
    now = now.addMSecs(int64_t(seconds * 1000));
  }
  int logCount(const QString& text) const {
    int n = 0;
    for (const QString& l : meter->nativeLog().lines()) n += l.contains(text);
    return n;
  }
};

}  // namespace vlm::testing
