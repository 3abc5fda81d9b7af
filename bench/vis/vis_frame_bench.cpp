// The built-in visualization's work per shown frame: one wake of its timer (the ticks of the
// refresh divider, each a search of the delay line and the falling bars, and the drawing of the
// picture), and the snapshot the decode thread computes for each granule.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "decoder/decoder_state.h"
#include "engine/output_stage.h"
#include "engine/vis_snapshot.h"
#include "vis/vis_display.h"

namespace plovex {
namespace {

// A delay line of 256 slots, one per granule (13 ms of 44.1 kHz), of the given kind, with bars
// that rise and fall like music's.
std::vector<uint8_t> DelayLine(int kind) {
  std::vector<uint8_t> line(256 * VIS_SLOT_BYTES);
  uint32_t seed = 12345;
  for (int s = 0; s < 256; ++s) {
    uint8_t* slot = line.data() + s * VIS_SLOT_BYTES;
    const int32_t time = s * 13;
    std::memcpy(slot, &time, 4);
    for (int i = 0; i < 75; ++i) {
      seed = seed * 1103515245u + 12345u;
      slot[4 + i] =
          static_cast<uint8_t>((seed >> 16) % (kind == VIS_KIND_SCOPE ? 32 : 256 - 3 * i));
    }
    slot[79] = static_cast<uint8_t>(kind);
  }
  return line;
}

// One wake of the timer while playing: refresh setting r (the default is 3, 38 frames a second),
// the analyzer in its fire style, or (r = -1) the oscilloscope at the default rate.
void BM_VisFrame(benchmark::State& state) {
  const int r = static_cast<int>(state.range(0));
  VisSettings s;
  s.visMode = r < 0 ? 2 : 1;
  s.visRefresh = r < 0 ? 3 : r;
  const std::vector<uint8_t> line = DelayLine(s.visMode);
  VisDisplay d;
  VisTickInput in;
  in.playing = true;
  int32_t t = 0;
  for (auto _ : state) {
    in.outputTime = t;
    benchmark::DoNotOptimize(VisFrame(d, s, in, line.data(), 256));
    benchmark::DoNotOptimize(d.picture);
    t = (t + VIS_TIMER_MS * VisTicksPerFrame(s.visRefresh)) % (256 * 13);
  }
  state.counters["ticks_per_frame"] = VisTicksPerFrame(s.visRefresh);
}
BENCHMARK(BM_VisFrame)->Arg(3)->Arg(4)->Arg(0)->Arg(-1);

// The analyzer's snapshot of one stereo Layer III granule, on the decode thread.
void BM_VisSnapshotAnalyzer(benchmark::State& state) {
  auto st = std::make_unique<DecoderState>();
  st->channelCount = 2;
  for (int c = 0; c < 2; ++c)
    for (int j = 0; j < 576; ++j)
      st->spectrum[c][j] = static_cast<float>((j * 37 + c) % 200) / 4.0f;
  float peak = 16.0f;
  uint8_t out[75];
  for (auto _ : state) {
    ComputeVisSnapshot(*st, 3, 0, VIS_KIND_ANALYZER, 2304, peak, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_VisSnapshotAnalyzer);

}  // namespace
}  // namespace plovex

BENCHMARK_MAIN();
