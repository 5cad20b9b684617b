#include "desktop/net_snapshot.h"

#include <cmath>
#include <stdexcept>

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

int64_t requireNumber(const EncodableValue& row, const char* key) {
  const EncodableValue* v = findKey(row, key);
  if (v) {
    if (auto i = v->asInteger()) return *i;
    if (auto d = v->get<double>()) {
      if (std::isfinite(*d) && std::abs(*d) < 9223372036854775808.0) return static_cast<int64_t>(*d);
    }
  }
  throw std::invalid_argument(std::string("interface row: \"") + key + "\" is not a number");
}

// A counter is a byte count: a reading the host cannot have taken fails the row.
int64_t requireCount(const EncodableValue& row, const char* key) {
  const EncodableValue* v = findKey(row, key);
  if (v) {
    if (auto n = byteCountOf(*v)) return *n;
    if (v->asInteger() || v->is<double>())
      throw std::invalid_argument(std::string("interface row: \"") + key + "\" is not a byte count");
  }
  throw std::invalid_argument(std::string("interface row: \"") + key + "\" is not a number");
}

bool isTrue(const EncodableValue& row, const char* key) {
  const EncodableValue* v = findKey(row, key);
  return v && v->is<bool>() && *v->get<bool>();
}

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
  if (const EncodableValue* name = findKey(row, "name"); name && !name->isNull() && !name->is<std::string>())
    throw std::invalid_argument("interface row: \"name\" is not a text");
  WinIfRow r;
  r.luid = idText(findKey(row, "luid"));
  r.type = requireNumber(row, "type");
  r.hardware = isTrue(row, "hardware");
  r.filter = isTrue(row, "filter");
  r.up = isTrue(row, "up");
  r.rx = requireCount(row, "rx");
  r.tx = requireCount(row, "tx");
  return r;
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

}  // namespace vlm::app
