// Fuzz target for the decoders: any input must decode or fail cleanly, and whatever
// decodes must re-encode to bytes that decode again. Encoding normalises (a 64-bit integer
// that fits goes as int32, which can reorder map keys), so the bytes must be stable from
// the second encoding on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "codec/standard_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vlm;
  auto value = StandardMessageCodec::decode(data, size);
  if (value) {
    auto first = StandardMessageCodec::encode(*value.value);
    auto again = StandardMessageCodec::decode(first);
    if (!again) std::abort();
    auto second = StandardMessageCodec::encode(*again.value);
    auto third = StandardMessageCodec::decode(second);
    // Compare bytes, not values: NaN never equals itself.
    if (!third || StandardMessageCodec::encode(*third.value) != second) std::abort();
  }
  (void)StandardMethodCodec::decodeMethodCall(data, size);
  (void)StandardMethodCodec::decodeEnvelope(data, size);
  return 0;
}
