/*
 * Keeps a list of callbacks and runs them on each request for entries, so the result reflects what
 * they return at that moment and nothing is cached.
 */
#include "core/licence_registry.h"

namespace vlm::app {

LicenseRegistry& LicenseRegistry::app() {
  static LicenseRegistry registry;
  return registry;
}

void LicenseRegistry::addCollector(Collector collector) { collectors_.push_back(std::move(collector)); }

void LicenseRegistry::addCollectorOnce(const QString& key, Collector collector) {
  if (keys_.contains(key)) return;
  // Only this path records keys; addCollector() itself accepts duplicates.
  keys_.insert(key);
  addCollector(std::move(collector));
}

QList<LicenseEntry> LicenseRegistry::entries() const {
  QList<LicenseEntry> all;
  for (const auto& c : collectors_) all += c();
  return all;
}

}  // namespace vlm::app
