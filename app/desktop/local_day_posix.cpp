// The zone's notice on Linux: the C library reads the zone from /etc/localtime, a link that
// tools replace (a new entry in /etc) or a file rewritten in place.
#include <QFileSystemWatcher>

#include "desktop/local_day.h"

namespace vlm::app {

std::unique_ptr<QObject> zoneWatch(std::function<void()> changed) {
  auto watch = std::make_unique<QFileSystemWatcher>();
  watch->addPath(QStringLiteral("/etc"));
  watch->addPath(QStringLiteral("/etc/localtime"));
  // The TZ variable names a zone of its own: a change of /etc says nothing about it, and
  // nothing changes it from outside the process.
  QObject::connect(watch.get(), &QFileSystemWatcher::directoryChanged, watch.get(), [changed] { changed(); });
  QObject::connect(watch.get(), &QFileSystemWatcher::fileChanged, watch.get(), [w = watch.get(), changed] {
    // A replaced link is watched anew.
    if (!w->files().contains(QStringLiteral("/etc/localtime"))) w->addPath(QStringLiteral("/etc/localtime"));
    changed();
  });
  if (watch->directories().isEmpty()) return nullptr;
  return watch;
}

}  // namespace vlm::app
