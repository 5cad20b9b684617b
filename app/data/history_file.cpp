/*
 * Reads history text into row trees and writes them back. parse follows the JSON through a
 * callback that has readRow check each finished row, then keeps the tree itself and not the fields
 * read, so unknown keys survive. encode sends the rows through writeValue, which leaves strings,
 * integers and other plain values to the JSON library and gives floats to writeDouble. A fault in
 * a row's fields leaves as std::invalid_argument, a JSON syntax error as std::runtime_error.
 */
#include "data/history_file.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace vlm::app::history {

namespace {

// Deeper than any row the app writes; a bound keeps the recursive writer's stack small.
constexpr int kMaxDepth = 256;

[[noreturn]] void bad(const std::string& what) { throw std::invalid_argument(what); }

// Empty for a value that is not an integer and for one above the signed maximum:
// 9223372036854775808 is refused, not wrapped to a negative.
std::optional<std::int64_t> integerOf(const Row& v) {
  // Tested first because is_number_integer is true for unsigned values too and would bypass the
  // range check.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return std::nullopt;
}

const Row& required(const Row& row, const char* key) {
  const auto it = row.find(key);
  if (it == row.end()) bad(std::string("missing \"") + key + "\"");
  return *it;
}

std::int64_t integerField(const Row& row, const char* key) {
  const auto n = integerOf(required(row, key));
  if (!n) bad(std::string("\"") + key + "\" is not an integer");
  return *n;
}

// Integers pass as well: a download written as 50 reads as 50.0, while integerField refuses a ts
// of 5.0.
double numberField(const Row& row, const char* key) {
  const Row& v = required(row, key);
  if (!v.is_number()) bad(std::string("\"") + key + "\" is not a number");
  return v.get<double>();
}

std::optional<std::string> optionalText(const Row& row, const char* key) {
  const auto it = row.find(key);
  if (it == row.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) bad(std::string("\"") + key + "\" is not a text");
  return it->get<std::string>();
}

void writeValue(std::string& out, const Row& v) {
  switch (v.type()) {
    case Row::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [k, e] : v.items()) {
        if (!first) out += ',';
        first = false;
        out += Row(k).dump();
        out += ':';
        writeValue(out, e);
      }
      out += '}';
      return;
    }
    case Row::value_t::array: {
      out += '[';
      bool first = true;
      for (const Row& e : v) {
        if (!first) out += ',';
        first = false;
        writeValue(out, e);
      }
      out += ']';
      return;
    }
    case Row::value_t::number_float:
      out += writeDouble(v.get<double>());
      return;
    default:
      out += v.dump();
  }
}

}  // namespace

std::optional<std::int64_t> rowId(const Row& row) {
  const auto it = row.find("id");
  return it == row.end() ? std::nullopt : integerOf(*it);
}

RowFields readRow(const Row& row) {
  if (!row.is_object()) bad("a row is not an object");
  RowFields r;
  // A missing or null id leaves r.id empty and is accepted; an id of 1.5 is a fault.
  if (const auto it = row.find("id"); it != row.end() && !it->is_null()) {
    r.id = integerOf(*it);
    if (!r.id) bad("\"id\" is not an integer");
  }
  r.ts = integerField(row, "ts");
  r.download = numberField(row, "download");
  r.upload = numberField(row, "upload");
  r.ping = numberField(row, "ping");
  r.jitter = numberField(row, "jitter");
  const Row& net = required(row, "net");
  if (!net.is_string()) bad("\"net\" is not a text");
  r.net = net.get<std::string>();
  r.server = optionalText(row, "server");
  r.ip = optionalText(row, "ip");
  r.dataUsed = integerField(row, "data_used");
  return r;
}

std::vector<Row> parse(std::string_view bytes, const std::function<bool()>& stop) {
  std::vector<Row> rows;
  // Each row is taken out of the array as soon as it is complete, checked and kept; the
  // array itself stays empty, so the file is never held as a second tree.
  Row::parser_callback_t keep = [&](int depth, nlohmann::json::parse_event_t event, Row& parsed) {
    using Event = nlohmann::json::parse_event_t;
    if (depth > kMaxDepth) throw std::runtime_error("nesting too deep");
    // Depth 0 is the outer array, depth 1 a row, and anything deeper belongs to a row's own
    // content.
    if (depth == 0) {
      if (event == Event::array_start || event == Event::array_end) return true;
      throw std::runtime_error("not a JSON array");
    }
    if (depth == 1) {
      if (event == Event::object_start) return true;
      if (event != Event::object_end) throw std::runtime_error("a row is not an object");
      readRow(parsed);
      rows.push_back(std::move(parsed));
      // The mask is zero at 1024, 2048 and so on, so stop() is asked once per 1024 rows.
      if (stop && (rows.size() & 1023) == 0 && stop()) throw ParseStopped();
      // False makes the parser drop the moved-from row from the outer array.
      return false;
    }
    return true;
  };
  try {
    Row whole = Row::parse(bytes.begin(), bytes.end(), keep);
    if (!whole.is_array()) throw std::runtime_error("not a JSON array");
  } catch (const nlohmann::json::exception& e) {
    // Only the library's own exceptions are converted; those thrown by the callback pass through,
    // so a caller can still tell ParseStopped from a damaged file.
    throw std::runtime_error(e.what());
  }
  return rows;
}

std::string encode(const std::vector<Row>& rows) {
  std::string out;
  out.reserve(rows.size() * 200 + 2);
  out += '[';
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i) out += ',';
    writeValue(out, rows[i]);
  }
  out += ']';
  return out;
}

std::string writeDouble(double d) {
  // JSON has no NaN or infinity; callers keep them out, this keeps the file readable anyway.
  if (!std::isfinite(d)) return "0.0";
  char buf[64];
  const double a = std::fabs(d);
  // Fixed notation covers zero and magnitudes from 1e-6 up to, but not including, 1e21.
  const bool plain = a == 0 || (a >= 1e-6 && a < 1e21);
  const auto r =
      std::to_chars(buf, buf + sizeof buf, d, plain ? std::chars_format::fixed : std::chars_format::scientific);
  std::string s(buf, r.ptr);
  if (plain) {
    // to_chars gives "100" for 100.0, which would read back as an integer, so it becomes "100.0".
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
  }
  // "1e-07" -> "1e-7", "1e+21" stays.
  const size_t e = s.find('e');
  if (e == std::string::npos) return s;
  // For "1e-07" this gives mant "1" and exp "-07", which the next steps split into sign "-" and
  // "7".
  std::string mant = s.substr(0, e), exp = s.substr(e + 1), sign;
  if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) {
    sign = exp.substr(0, 1);
    exp = exp.substr(1);
  }
  while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
  return mant + 'e' + sign + exp;
}

}  // namespace vlm::app::history
