#pragma once
// One reading of the machine's interface table, as the host's "getInterfaces" reply gives it:
// which interfaces carry the user's traffic, their cumulative byte counters, and the kind of
// network in use.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "codec/encodable_value.h"

namespace vlm::app {

enum class LinkKind { wifi, ethernet, mobile, vpn, other };

// The kind word of a link: "wifi", "ethernet", "mobile", "vpn" or "other".
QString netName(LinkKind kind);
// The kind of an IANA interface type.
LinkKind linkKindOfType(int64_t type);

// One row of the host's interface table.
struct WinIfRow {
  QString luid;
  int64_t type = 0;
  bool hardware = false;
  bool filter = false;
  bool up = false;
  int64_t rx = 0;
  int64_t tx = 0;

  // Throws std::invalid_argument when "type", "rx" or "tx" is missing or not a number, or
  // "name" is present and not a text.
  static WinIfRow fromMap(const EncodableValue& row);
};

struct IfCounters {
  QString luid;
  LinkKind kind = LinkKind::other;
  int64_t rx = 0;
  int64_t tx = 0;

  QString toString() const;
  bool operator==(const IfCounters&) const = default;
};

struct NetSnapshot {
  std::vector<IfCounters> counters;  // counted interfaces, in the host's row order
  QString net = QStringLiteral("other");
};

// The counted interfaces and the current network from parsed rows and the best interface's id.
NetSnapshot winSnapshot(const std::vector<WinIfRow>& rows, const std::optional<QString>& best);

// The whole "getInterfaces" reply to a snapshot. Throws (std::logic_error "no interface
// table" for a null reply, std::invalid_argument for anything malformed): one bad row fails
// the whole reading.
NetSnapshot snapshotFromReply(const EncodableValue& reply);

// The same from a success envelope's bytes (the reply as it came, first byte 0), read straight
// from them: decoding the table into maps first cost more than the rest of the tick.
// Throws as snapshotFromReply does on the decoded value, and std::runtime_error with the
// decoder's message when the envelope does not decode.
NetSnapshot snapshotFromSuccessEnvelope(const ByteList& envelope);

}  // namespace vlm::app
