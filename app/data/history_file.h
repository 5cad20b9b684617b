#pragma once
// The history file's text, without Qt (the fuzz target builds it on its own): a compact JSON
// array of row objects. A row keeps its keys in their order, whether each number was written
// as an integer, and keys the app does not know, so that a rewrite changes nothing but what
// the app changed.
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vlm::app::history {

using Row = nlohmann::ordered_json;

// The fields of a row under the reading rules.
struct RowFields {
  std::optional<std::int64_t> id;
  std::int64_t ts = 0;
  double download = 0, upload = 0, ping = 0, jitter = 0;
  std::string net;
  std::optional<std::string> server, ip;
  std::int64_t dataUsed = 0;
};

// Throws std::invalid_argument when the row breaks a reading rule.
RowFields readRow(const Row& row);
// The row's "id" when it is an integer of 64 bits.
std::optional<std::int64_t> rowId(const Row& row);

// Thrown by parse when `stop` asked it to give up.
struct ParseStopped : std::runtime_error {
  ParseStopped() : std::runtime_error("stopped") {}
};

// The rows of a history file, each checked with readRow as it is read, so that a large file
// is never held twice. Throws std::runtime_error (or std::invalid_argument) naming the first
// fault; ParseStopped when `stop` returned true (asked now and then).
std::vector<Row> parse(std::string_view bytes, const std::function<bool()>& stop = {});
// The file's bytes for the rows: compact, texts as UTF-8 with only the escapes JSON requires,
// floating-point numbers in writeDouble's form.
std::string encode(const std::vector<Row>& rows);
// A double in the shortest form that reads back to the same value; whole values keep ".0".
std::string writeDouble(double d);

}  // namespace vlm::app::history
