#pragma once
// Reading the arguments of a desktop-channel call. A value of the wrong type counts as
// missing: integers only as 32-bit integers, pixels only as byte lists, lists only as lists.
// Arguments that are not a map behave as if every key were missing. Qt-free.
#include <cstdint>
#include <optional>
#include <string>

#include "codec/encodable_value.h"

namespace vlm::host {

// The value under the text key; nullptr when the arguments are not a map or lack the key.
const EncodableValue* FindArgument(const EncodableValue& arguments, const std::string& key);
// The value when it is a bool, else `defaultValue`.
bool GetBoolArgument(const EncodableValue& arguments, const std::string& key, bool defaultValue);
// The value when it is a text, else the empty text.
std::string GetStringArgument(const EncodableValue& arguments, const std::string& key);
// The value when it is a 32-bit integer (a 64-bit integer does not count), else nullopt.
std::optional<int32_t> GetInt32Argument(const EncodableValue& arguments, const std::string& key);
// The value when it is a byte list, else nullptr.
const ByteList* GetBytesArgument(const EncodableValue& arguments, const std::string& key);
// The value when it is a list, else nullptr.
const EncodableList* GetListArgument(const EncodableValue& arguments, const std::string& key);

// The argument of a host-to-app call that carries an id: {"id": id}, or none (null) when
// the id is empty.
EncodableValue IdArgument(const std::string& id);

}  // namespace vlm::host
