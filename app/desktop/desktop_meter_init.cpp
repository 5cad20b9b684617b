// The app's start-up entry of the meter: the preferences store and the engine's context.
#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include "core/app_log.h"
#include "core/preferences_store.h"
#include "core/data_dir.h"
#include "desktop/desktop_meter.h"

namespace vlm::app {

QCoro::Task<> DesktopMeter::init(PreferencesStore& preferences, AppContext& context) {
  if (instance()) co_return;
  // Test seams for the whole program: a faster tick (so the periodic save comes sooner) and
  // a usage write held on its pool thread (a slow disk), to stop the program mid-save.
  DesktopUsageStore::Writer writer;
  if (const int holdMs = qEnvironmentVariableIntValue("VELMORA_TEST_USAGE_WRITE_DELAY_MS"); holdMs > 0) {
    writer = [holdMs](const QString& path, const QByteArray& bytes) {
      if (QThread::currentThread() != QCoreApplication::instance()->thread()) QThread::msleep(holdMs);
      saveFileAtomically(path, bytes);
    };
  }
  auto store = std::make_unique<DesktopUsageStore>(QDir(desktopDataDir()).filePath(QStringLiteral("usage.json")), writer);
  if (!store->loadProblem().isEmpty()) AppLog::instance().w(store->loadProblem());
  Options options;
  if (const int tickMs = qEnvironmentVariableIntValue("VELMORA_TEST_TICK_MS"); tickMs > 0)
    options.tickInterval = std::chrono::milliseconds(tickMs);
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
