#pragma once
// The app's licence registry: collectors add the licences of what the app ships (the bundled
// fonts at start-up, the libraries recorded at build time); the credits page lists them.
// UI thread only.
#include <QList>
#include <QSet>
#include <QString>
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
  // The app's registry. Process-wide because the credits page reaches it from a QML
  // singleton, which the QML engine makes without arguments; tests make their own.
  static LicenseRegistry& app();

  void addCollector(Collector collector);
  // Adds the collector unless one under the same key was added before.
  void addCollectorOnce(const QString& key, Collector collector);
  // Every collector's entries, in the order the collectors were added.
  QList<LicenseEntry> entries() const;

 private:
  QList<Collector> collectors_;
  QSet<QString> keys_;
};

}  // namespace vlm::app
