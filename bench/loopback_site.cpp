// Linked into every benchmark: the programs and app pieces a benchmark starts begin with an
// empty data folder, so their update check is due. It goes to a closed loopback port instead
// of the product site; a benchmark sends nothing off the machine. An address already set wins.
#include <cstdlib>

namespace {
const int kSiteSet = ::setenv("VELMORA_DEV_SITE", "https://127.0.0.1:9", 0);
}  // namespace
