#include "features/settings/settings_meter.h"

#include "core/app_lifecycle.h"
#include "desktop/desktop_meter.h"
#include "desktop/meter_channel.h"

namespace vlm::app {

MeterSettingsLink::MeterSettingsLink(QObject* parent) : SettingsMeter(parent) {
  watchMeter();
  connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this, [this](bool resumed) {
    if (resumed) Q_EMIT this->resumed();
  });
}

void MeterSettingsLink::watchMeter() {
  DesktopMeter* meter = MeterChannel::meter();
  if (!meter || meter == watched_) return;
  watched_ = meter;
  connect(meter, &DesktopMeter::trayShownChanged, this, &SettingsMeter::meterChanged);
  connect(meter, &DesktopMeter::taskbarShownChanged, this, &SettingsMeter::meterChanged);
}

bool MeterSettingsLink::trayShown() const { return MeterChannel::trayShown(); }
bool MeterSettingsLink::taskbarShown() const { return MeterChannel::taskbarShown(); }
bool MeterSettingsLink::taskbarSupported() const { return MeterChannel::taskbarMeterSupported(); }

QCoro::Task<bool> MeterSettingsLink::launchAtLogin() {
  QPointer<MeterSettingsLink> self(this);
  QCoro::Task<bool> asking = MeterChannel::launchAtLogin();
  const bool on = co_await asking;
  if (self) self->watchMeter();
  co_return on;
}

QCoro::Task<bool> MeterSettingsLink::setLaunchAtLogin(bool on) { return MeterChannel::setLaunchAtLogin(on); }

QCoro::Task<> MeterSettingsLink::clearUsage() { return MeterChannel::clearUsage(); }

}  // namespace vlm::app
