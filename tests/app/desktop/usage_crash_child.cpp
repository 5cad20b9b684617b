// Saves usage in a loop until it is killed: adds one byte to one day, saves, and prints the
// saved count after each save that finished.
#include <QCoreApplication>
#include <cstdio>

#include "desktop/usage_store.h"
#include "fake_host.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) return 2;
  vlm::app::DesktopUsageStore store(QString::fromLocal8Bit(argv[1]));
  long long saved = store.day("2026-01-01").wifiRx;
  std::printf("start %lld\n", saved);
  std::fflush(stdout);
  for (;;) {
    store.add("2026-01-01", 1, 1, 0, 0);
    vlm::testing::await(store.save());
    std::printf("%lld\n", ++saved);
    std::fflush(stdout);
  }
}
