/*
 * Answers the settings page through a MeterChannel and turns meter and app lifecycle signals into
 * meterChanged and resumed. A link built with a channel is bound at once; otherwise channel()
 * binds it on demand through the QML engine, and the questions all pass through there.
 */
#include "features/settings/settings_meter.h"

#include <QQmlEngine>

#include "core/app_lifecycle.h"
#include "desktop/desktop_meter.h"
#include "desktop/meter_channel.h"

namespace vlm::app {

MeterSettingsLink::MeterSettingsLink(QObject* parent) : SettingsMeter(parent) {
  connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this, [this](bool resumed) {
    if (resumed) Q_EMIT this->resumed();
  });
}

MeterSettingsLink::MeterSettingsLink(MeterChannel meter, QObject* parent) : MeterSettingsLink(parent) {
  channel_ = std::move(meter);
  // Keeps channel() from replacing the given channel with the engine's.
  bound_ = true;
  watchMeter(channel_.meter());
}

const MeterChannel& MeterSettingsLink::channel() const {
  // Without an engine the link stays unbound, and the next call tries again.
  if (!bound_ && qmlEngine(this)) {
    // Binding happens once, so watchMeter() does not connect the same signals twice.
    bound_ = true;
    channel_ = MeterChannel::of(this);
    const_cast<MeterSettingsLink*>(this)->watchMeter(channel_.meter());
  }
  return channel_;
}

void MeterSettingsLink::watchMeter(DesktopMeter* meter) {
  if (!meter) return;
  connect(meter, &DesktopMeter::trayShownChanged, this, &SettingsMeter::meterChanged);
  connect(meter, &DesktopMeter::taskbarShownChanged, this, &SettingsMeter::meterChanged);
}

bool MeterSettingsLink::trayShown() const { return channel().trayShown(); }
bool MeterSettingsLink::taskbarShown() const { return channel().taskbarShown(); }
bool MeterSettingsLink::taskbarSupported() const { return channel().taskbarMeterSupported(); }

QCoro::Task<bool> MeterSettingsLink::launchAtLogin() { return channel().launchAtLogin(); }

QCoro::Task<bool> MeterSettingsLink::setLaunchAtLogin(bool on) { return channel().setLaunchAtLogin(on); }

QCoro::Task<> MeterSettingsLink::clearUsage() { return channel().clearUsage(); }

}  // namespace vlm::app
