#include "core/licence_registry.h"

namespace vlm::app {

namespace {
QList<LicenseRegistry::Collector>& collectors() {
  static QList<LicenseRegistry::Collector> c;
  return c;
}
}  // namespace

void LicenseRegistry::addCollector(Collector collector) { collectors().push_back(std::move(collector)); }

QList<LicenseEntry> LicenseRegistry::entries() {
  QList<LicenseEntry> all;
  for (const auto& c : collectors()) all += c();
  return all;
}

void LicenseRegistry::clearForTest() { collectors().clear(); }

}  // namespace vlm::app
