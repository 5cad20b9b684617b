#include "desktop/net_snapshot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string_view>

#include "codec/standard_codec.h"
#include "core/byte_count.h"

namespace vlm::app {

namespace {

// The decimal text of an id as the host sent it (a 64-bit integer); "null" when absent.
QString idText(const EncodableValue* v) {
  if (!v || v->isNull()) return QStringLiteral("null");
  if (auto i = v->asInteger()) return QString::number(*i);
  if (auto d = v->get<double>()) return QString::number(*d, 'g', 17);
  if (auto s = v->get<std::string>()) return QString::fromStdString(*s);
  if (auto b = v->get<bool>()) return *b ? QStringLiteral("true") : QStringLiteral("false");
  return QStringLiteral("?");
}

// A row's fields by key, nullptr where the row lacks one.
enum RowKey { kLuid, kName, kType, kHardware, kFilter, kUp, kRx, kTx, kRowKeyCount };
constexpr std::string_view kRowKeys[kRowKeyCount] = {"luid", "name", "type", "hardware", "filter", "up", "rx", "tx"};
using RowFields = std::array<const EncodableValue*, kRowKeyCount>;

int64_t requireNumber(const EncodableValue* v, std::string_view key) {
  if (v) {
    if (auto i = v->asInteger()) return *i;
    if (auto d = v->get<double>()) {
      if (std::isfinite(*d) && std::abs(*d) < 9223372036854775808.0) return static_cast<int64_t>(*d);
    }
  }
  throw std::invalid_argument("interface row: \"" + std::string(key) + "\" is not a number");
}

// A counter is a byte count: a reading the host cannot have taken fails the row.
int64_t requireCount(const EncodableValue* v, std::string_view key) {
  if (v) {
    if (auto n = byteCountOf(*v)) return *n;
    if (v->asInteger() || v->is<double>())
      throw std::invalid_argument("interface row: \"" + std::string(key) + "\" is not a byte count");
  }
  throw std::invalid_argument("interface row: \"" + std::string(key) + "\" is not a number");
}

bool isTrue(const EncodableValue* v) { return v && v->is<bool>() && *v->get<bool>(); }

WinIfRow rowFrom(const RowFields& f) {
  if (const EncodableValue* name = f[kName]; name && !name->isNull() && !name->is<std::string>())
    throw std::invalid_argument("interface row: \"name\" is not a text");
  WinIfRow r;
  r.luid = idText(f[kLuid]);
  r.type = requireNumber(f[kType], kRowKeys[kType]);
  r.hardware = isTrue(f[kHardware]);
  r.filter = isTrue(f[kFilter]);
  r.up = isTrue(f[kUp]);
  r.rx = requireCount(f[kRx], kRowKeys[kRx]);
  r.tx = requireCount(f[kTx], kRowKeys[kTx]);
  return r;
}

int rowKeyOf(std::string_view key) {
  for (int k = 0; k < kRowKeyCount; ++k) {
    if (key == kRowKeys[k]) return k;
  }
  return -1;
}

// A row as read from the bytes: the fields the table needs, the last of each key winning as
// in a decoded map.
struct ReadRow {
  bool isMap = false;
  std::array<EncodableValue, kRowKeyCount> value;
  std::array<bool, kRowKeyCount> present{};
};

[[noreturn]] void throwUndecodable(const std::string& why) { throw std::runtime_error(why); }

}  // namespace

QString netName(LinkKind kind) {
  switch (kind) {
    case LinkKind::wifi:
      return QStringLiteral("wifi");
    case LinkKind::ethernet:
      return QStringLiteral("ethernet");
    case LinkKind::mobile:
      return QStringLiteral("mobile");
    case LinkKind::vpn:
      return QStringLiteral("vpn");
    case LinkKind::other:
      break;
  }
  return QStringLiteral("other");
}

LinkKind linkKindOfType(int64_t type) {
  switch (type) {
    case 71:
      return LinkKind::wifi;  // IEEE 802.11
    case 6:
      return LinkKind::ethernet;
    case 243:
    case 244:
      return LinkKind::mobile;  // mobile broadband (WWAN)
    case 23:
    case 53:
    case 131:
      return LinkKind::vpn;  // PPP, proprietary virtual, tunnel
    default:
      return LinkKind::other;
  }
}

WinIfRow WinIfRow::fromMap(const EncodableValue& row) {
  if (!row.is<EncodableMap>()) throw std::invalid_argument("interface row is not a map");
  RowFields f;
  for (int k = 0; k < kRowKeyCount; ++k) f[k] = findKey(row, std::string(kRowKeys[k]));
  return rowFrom(f);
}

QString IfCounters::toString() const {
  return QStringLiteral("IfCounters(%1, %2, rx: %3, tx: %4)").arg(luid, netName(kind)).arg(rx).arg(tx);
}

NetSnapshot winSnapshot(const std::vector<WinIfRow>& rows, const std::optional<QString>& best) {
  NetSnapshot s;
  s.counters.reserve(rows.size());
  for (const WinIfRow& r : rows) {
    if (!r.hardware || r.filter || !r.up || r.type == 24) continue;  // 24: software loopback
    s.counters.push_back(IfCounters{r.luid, linkKindOfType(r.type), r.rx, r.tx});
  }
  if (!best) {
    s.net = QStringLiteral("none");
  } else {
    s.net = QStringLiteral("other");
    for (const WinIfRow& r : rows) {
      if (r.luid == *best) {
        s.net = netName(linkKindOfType(r.type));
        break;
      }
    }
  }
  return s;
}

NetSnapshot snapshotFromReply(const EncodableValue& reply) {
  if (reply.isNull()) throw std::logic_error("no interface table");
  if (!reply.is<EncodableMap>()) throw std::invalid_argument("interface table is not a map");
  std::vector<WinIfRow> rows;
  if (const EncodableValue* list = findKey(reply, "rows"); list && !list->isNull()) {
    const auto* items = list->get<EncodableList>();
    if (!items) throw std::invalid_argument("interface table: \"rows\" is not a list");
    rows.reserve(items->size());
    for (const EncodableValue& item : *items) rows.push_back(WinIfRow::fromMap(item));
  }
  std::optional<QString> best;
  if (const EncodableValue* b = findKey(reply, "best"); b && !b->isNull()) best = idText(b);
  return winSnapshot(rows, best);
}

// Read in two steps: the whole reply first, keeping only the table's fields, then the checks.
// A reply that does not decode thus fails as such wherever its fault lies, and the rest fails
// as snapshotFromReply would.
NetSnapshot snapshotFromSuccessEnvelope(const ByteList& envelope) {
  if (!StandardMethodCodec::isSuccessEnvelope(envelope)) throw std::invalid_argument("not a success envelope");
  StandardReader r(envelope.data(), envelope.size());
  uint8_t envelopeKind = 0;
  r.byte(envelopeKind);  // the success byte, checked above
  EncodableValue scratch;
  const std::optional<size_t> entries = r.mapHead(0);
  if (!entries) {
    if (r.failed() || !r.value(scratch, 0)) throwUndecodable(r.error());
    if (r.remaining() != 0) throwUndecodable("trailing bytes");
    return snapshotFromReply(scratch);  // null or not a map
  }

  // A map key as text; a key of another type is read and is none of the table's.
  auto readKey = [&r, &scratch](int depth) -> std::string_view {
    if (std::optional<std::string_view> key = r.text(depth)) return *key;
    if (r.failed() || !r.value(scratch, depth)) throwUndecodable(r.error());
    return {};
  };
  enum class Rows { absent, list, notList } rowsAre = Rows::absent;
  std::vector<ReadRow> rows;
  EncodableValue best;
  for (size_t i = 0; i < *entries; ++i) {
    const std::string_view key = readKey(1);
    if (key == "rows") {
      rows.clear();
      const std::optional<size_t> count = r.listHead(1);
      if (!count) {
        if (r.failed() || !r.value(scratch, 1)) throwUndecodable(r.error());
        rowsAre = scratch.isNull() ? Rows::absent : Rows::notList;
        continue;
      }
      rowsAre = Rows::list;
      // The count is only bounded by the message's length: a hostile one must not reserve much.
      rows.reserve(std::min<size_t>(*count, 64));
      for (size_t j = 0; j < *count; ++j) {
        ReadRow& row = rows.emplace_back();
        const std::optional<size_t> fields = r.mapHead(2);
        if (!fields) {
          if (r.failed() || !r.value(scratch, 2)) throwUndecodable(r.error());
          continue;
        }
        row.isMap = true;
        for (size_t f = 0; f < *fields; ++f) {
          const int k = rowKeyOf(readKey(3));
          if (!r.value(k >= 0 ? row.value[k] : scratch, 3)) throwUndecodable(r.error());
          if (k >= 0) row.present[k] = true;
        }
      }
    } else if (!r.value(key == "best" ? best : scratch, 1)) {
      throwUndecodable(r.error());
    }
  }
  if (r.remaining() != 0) throwUndecodable("trailing bytes");

  if (rowsAre == Rows::notList) throw std::invalid_argument("interface table: \"rows\" is not a list");
  std::vector<WinIfRow> parsed;
  parsed.reserve(rows.size());
  for (const ReadRow& row : rows) {
    if (!row.isMap) throw std::invalid_argument("interface row is not a map");
    RowFields f;
    for (int k = 0; k < kRowKeyCount; ++k) f[k] = row.present[k] ? &row.value[k] : nullptr;
    parsed.push_back(rowFrom(f));
  }
  std::optional<QString> bestId;
  if (!best.isNull()) bestId = idText(&best);
  return winSnapshot(parsed, bestId);
}

}  // namespace vlm::app
