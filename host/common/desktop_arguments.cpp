/*
 * Reads one value at a time out of a call's arguments and hands it back typed. The typed getters
 * look the key up through FindArgument and then ask the value for one exact type, so a missing key
 * and a value of another type end in the same fallback. Nothing here converts between types or
 * reports an error.
 */
#include "common/desktop_arguments.h"

#include "common/desktop_wire.h"

namespace vlm::host {

const EncodableValue* FindArgument(const EncodableValue& arguments, const std::string& key) {
  return findKey(arguments, key);
}

// The default stands in for a wrong type too: with a default of true, an integer 0 under the key
// still gives true.
bool GetBoolArgument(const EncodableValue& arguments, const std::string& key, bool defaultValue) {
  const EncodableValue* v = FindArgument(arguments, key);
  if (!v) return defaultValue;
  const bool* b = v->get<bool>();
  return b ? *b : defaultValue;
}

std::string GetStringArgument(const EncodableValue& arguments, const std::string& key) {
  const EncodableValue* v = FindArgument(arguments, key);
  if (!v) return {};
  const std::string* s = v->get<std::string>();
  return s ? *s : std::string();
}

// A 0 that was sent comes back as an optional holding 0, so callers must test for presence and not
// for the number.
std::optional<int32_t> GetInt32Argument(const EncodableValue& arguments, const std::string& key) {
  const EncodableValue* v = FindArgument(arguments, key);
  if (!v) return std::nullopt;
  const int32_t* i = v->get<int32_t>();
  if (!i) return std::nullopt;
  return *i;
}

const ByteList* GetBytesArgument(const EncodableValue& arguments, const std::string& key) {
  const EncodableValue* v = FindArgument(arguments, key);
  return v ? v->get<ByteList>() : nullptr;
}

const EncodableList* GetListArgument(const EncodableValue& arguments, const std::string& key) {
  const EncodableValue* v = FindArgument(arguments, key);
  return v ? v->get<EncodableList>() : nullptr;
}

EncodableValue IdArgument(const std::string& id) {
  if (id.empty()) return EncodableValue();
  EncodableMap map;
  map.emplace(kKeyId, id);
  return EncodableValue(std::move(map));
}

}  // namespace vlm::host
