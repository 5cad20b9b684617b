// The app's start-up entry of the meter: the preferences store and the engine's context.
#include <QDir>

#include "core/preferences_store.h"
#include "core/data_dir.h"
#include "desktop/desktop_meter.h"

namespace vlm::app {

QCoro::Task<> DesktopMeter::init(PreferencesStore& preferences, AppContext& context) {
  if (instance()) co_return;
  auto store = std::make_unique<DesktopUsageStore>(QDir(desktopDataDir()).filePath(QStringLiteral("usage.json")));
  Options options;
  options.installExitHook = [&context](AppContext::ExitRequestHandler handler) {
    context.setExitRequestHandler(std::move(handler));
  };
  auto* meter = new DesktopMeter(context.messenger(), std::move(store), std::move(options));
  meter->applyConfig(configFrom(preferences.getBool(QStringLiteral("meterEnabled")),
                                preferences.getBool(QStringLiteral("meterBits")),
                                preferences.getInt(QStringLiteral("iconMode")),
                                preferences.getBool(QStringLiteral("taskbarMeter")),
                                preferences.getInt(QStringLiteral("seed"))));
  co_await meter->start();
}

}  // namespace vlm::app
