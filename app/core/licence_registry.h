#pragma once
// The app's licence registry: collectors add the licences of what the app ships (the bundled
// fonts at start-up, the libraries recorded at build time); the credits page lists them.
// UI thread only.
#include <QList>
#include <QStringList>
#include <functional>

namespace vlm::app {

// A licence shown on the credits page: the packages it covers and its text.
struct LicenseEntry {
  QStringList packages;
  QString text;
};

class LicenseRegistry {
 public:
  using Collector = std::function<QList<LicenseEntry>()>;
  static void addCollector(Collector collector);
  // Every collector's entries, in the order the collectors were added.
  static QList<LicenseEntry> entries();
  static void clearForTest();
};

}  // namespace vlm::app
