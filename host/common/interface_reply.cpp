/*
 * Two routes from an interface table to the same reply: InterfaceTableValue builds a tree of
 * values, while InterfaceTableReply writes the encoded bytes straight from the rows. Each lists
 * the row fields for itself, so a field, key or cast changed in one must be changed in the other
 * or the two replies drift apart. LuidOfIndex turns the index a route lookup gives into the luid
 * that the table's "best" holds.
 */
#include "common/interface_reply.h"

#include <map>

#include "codec/standard_codec.h"
#include "common/desktop_wire.h"

namespace vlm::host {

std::optional<uint64_t> LuidOfIndex(const std::vector<InterfaceRow>& rows, uint32_t index) {
  for (const InterfaceRow& row : rows) {
    if (row.index == index) return row.luid;
  }
  return std::nullopt;
}

EncodableValue InterfaceTableValue(const InterfaceTable& table) {
  EncodableList rows;
  if (table.read) {
    rows.reserve(table.rows.size());
    for (const auto& r : table.rows) {
      // Filled key by key: GCC 12 misreads brace-built maps of variants as uninitialised.
      EncodableMap row;
      // The cast keeps the bits: a luid or counter of 2^63 or more goes out as a negative number.
      row.emplace(kRowLuid, static_cast<int64_t>(r.luid));
      row.emplace(kRowName, r.name);
      row.emplace(kRowType, r.type);
      row.emplace(kRowHardware, r.hardware);
      row.emplace(kRowFilter, r.filter);
      row.emplace(kRowUp, r.up);
      row.emplace(kRowRx, static_cast<int64_t>(r.rx));
      row.emplace(kRowTx, static_cast<int64_t>(r.tx));
      rows.emplace_back(std::move(row));
    }
  }
  // Stays null unless the table was read and a best interface was found.
  EncodableValue best;
  if (table.read && table.best) best = EncodableValue(static_cast<int64_t>(*table.best));
  EncodableMap reply;
  reply.emplace(kKeyRows, std::move(rows));
  reply.emplace(kKeyBest, std::move(best));
  return EncodableValue(std::move(reply));
}

ByteList InterfaceTableReply(const InterfaceTable& table) {
  // A map is written in its keys' order, which a map of the row's fields gives for free.
  using Field = EncodableValue (*)(const InterfaceRow&);
  // Built once and shared by later calls. The lambdas capture nothing, so they convert to the
  // plain function pointers the map holds.
  static const std::map<EncodableValue, Field> kRowFields{
      {kRowLuid, [](const InterfaceRow& r) { return EncodableValue(static_cast<int64_t>(r.luid)); }},
      {kRowName, [](const InterfaceRow& r) { return EncodableValue(r.name); }},
      {kRowType, [](const InterfaceRow& r) { return EncodableValue(r.type); }},
      {kRowHardware, [](const InterfaceRow& r) { return EncodableValue(r.hardware); }},
      {kRowFilter, [](const InterfaceRow& r) { return EncodableValue(r.filter); }},
      {kRowUp, [](const InterfaceRow& r) { return EncodableValue(r.up); }},
      {kRowRx, [](const InterfaceRow& r) { return EncodableValue(static_cast<int64_t>(r.rx)); }},
      {kRowTx, [](const InterfaceRow& r) { return EncodableValue(static_cast<int64_t>(r.tx)); }}};
  static const EncodableValue kRows(kKeyRows);
  static const EncodableValue kBest(kKeyBest);

  // An unread table counts as empty even if it holds rows. The list header and the loop both use
  // this number, so they cannot disagree.
  const size_t rowCount = table.read ? table.rows.size() : 0;
  ByteList out;
  // Tag, eight keys and values: well under 128 bytes a row besides its name.
  out.reserve(32 + rowCount * 128);
  out.push_back(0);  // success
  auto writeRows = [&] {
    StandardMessageCodec::encodeInto(kRows, out);
    StandardMessageCodec::encodeListHeaderInto(rowCount, out);
    for (size_t i = 0; i < rowCount; ++i) {
      // The header announces how many pairs follow. Taking the number from kRowFields keeps it
      // right when a field is added.
      StandardMessageCodec::encodeMapHeaderInto(kRowFields.size(), out);
      for (const auto& [key, field] : kRowFields) {
        StandardMessageCodec::encodeInto(key, out);
        StandardMessageCodec::encodeInto(field(table.rows[i]), out);
      }
    }
  };
  auto writeBest = [&] {
    StandardMessageCodec::encodeInto(kBest, out);
    EncodableValue best;
    if (table.read && table.best) best = EncodableValue(static_cast<int64_t>(*table.best));
    StandardMessageCodec::encodeInto(best, out);
  };
  StandardMessageCodec::encodeMapHeaderInto(2, out);
  // Compares the keys as the map in InterfaceTableValue does, so the two entries come out in the
  // same order there and here.
  if (kRows < kBest) {
    writeRows();
    writeBest();
  } else {
    writeBest();
    writeRows();
  }
  return out;
}

}  // namespace vlm::host
