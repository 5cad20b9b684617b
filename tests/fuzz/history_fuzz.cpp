// Fuzz target for the history file's parser: any input must parse or fail with an exception
// of its own (never crash, hang or leak), and whatever parses must write out as bytes that
// parse to the same rows and write out identically again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "data/history_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vlm::app;
  std::vector<history::Row> rows;
  try {
    rows = history::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const std::runtime_error&) {
    return 0;
  } catch (const std::invalid_argument&) {
    return 0;
  }
  const std::string first = history::encode(rows);
  std::vector<history::Row> again;
  try {
    again = history::parse(first);
  } catch (...) {
    std::abort();  // what was written must read back
  }
  if (again.size() != rows.size()) std::abort();
  for (const history::Row& row : again) (void)history::readRow(row);
  if (history::encode(again) != first) std::abort();
  return 0;
}
