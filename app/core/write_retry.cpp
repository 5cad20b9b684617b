/*
 * Tracks a failure streak from reported results and arms a single-shot timer, so tries continue
 * only while each retry reports its failure back through noteResult.
 */
#include "core/write_retry.h"

#include <utility>

#include "core/app_log.h"

namespace vlm::app {

WriteRetry::WriteRetry(QString what, std::function<void()> retry) : what_(std::move(what)) {
  timer_.setSingleShot(true);
  timer_.setInterval(kInterval);
  QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(retry));
}

void WriteRetry::noteResult(const QString& error) {
  // failing_ still holds the previous outcome here.
  if (!error.isEmpty() && !failing_) {
    ++streaks_;
    AppLog::instance().w(QStringLiteral("Saving %1 failed: %2").arg(what_, error));
  }
  failing_ = !error.isEmpty();
  if (failing_ && !timer_.isActive()) timer_.start();
}

}  // namespace vlm::app
