// Codec throughput on the messages the meter sends every second.
#include <benchmark/benchmark.h>

#include "codec/standard_codec.h"

using namespace vlm;

// Builds a reply of `rows` equal-looking interfaces. The shift binds tighter than the |, so row 3
// gets luid 2^40 + 3: distinct per row and too large for 32 bits. "best" equals the luid of row 0.
static EncodableValue interfaceTable(int rows) {
  EncodableList list;
  for (int i = 0; i < rows; ++i)
    list.push_back(EncodableMap{{"luid", int64_t{1} << 40 | i},
                                {"name", "Ethernet adapter"},
                                {"type", 6},
                                {"hardware", true},
                                {"filter", false},
                                {"up", true},
                                {"rx", int64_t{123456789012}},
                                {"tx", int64_t{98765432101}}});
  return EncodableMap{{"rows", list}, {"best", int64_t{1} << 40}};
}

static void BM_EncodeInterfaceTable(benchmark::State& state) {
  // Built before the loop, so only the encoding is timed.
  auto v = interfaceTable(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(StandardMessageCodec::encode(v));
}
BENCHMARK(BM_EncodeInterfaceTable)->Arg(4)->Arg(32);

static void BM_DecodeInterfaceTable(benchmark::State& state) {
  // Encoded once up front; the loop times decoding alone.
  auto bytes = StandardMessageCodec::encode(interfaceTable(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(StandardMessageCodec::decode(bytes));
}
BENCHMARK(BM_DecodeInterfaceTable)->Arg(4)->Arg(32);

static void BM_EncodeTaskbarFrame(benchmark::State& state) {
  // 120 x 48 pixels of 4 bytes make a 23,040-byte payload, so bulk bytes outweigh the few small
  // fields.
  EncodableValue v = EncodableMap{{"width", 120}, {"height", 48}, {"rgba", ByteList(120 * 48 * 4, 9)}};
  // The method call is put together inside the loop and counts towards the time.
  for (auto _ : state) benchmark::DoNotOptimize(StandardMethodCodec::encodeMethodCall({"setTaskbarFrame", v}));
}
BENCHMARK(BM_EncodeTaskbarFrame);

BENCHMARK_MAIN();
