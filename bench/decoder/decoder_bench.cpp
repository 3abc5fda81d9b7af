// Decoder speed: whole streams decoded from memory, and the synthesis filterbank alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "decoder/decoder.h"
#include "decoder/layer3_bands.h"
#include "decoder/layer3_imdct.h"
#include "decoder/layer3_requantize.h"

namespace plovex {
namespace {

std::vector<uint8_t> ReadVector(const std::string& name) {
  std::ifstream in(std::string(PLOVEX_VECTORS_DIR) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Decodes the stream once per iteration and reports the audio decoded per second of CPU.
void DecodeStream(benchmark::State& bench, const std::string& name) {
  const std::vector<uint8_t> bytes = ReadVector(name);
  if (bytes.empty()) {
    bench.SkipWithError(("no " + name + " in " PLOVEX_VECTORS_DIR).c_str());
    return;
  }
  auto state = std::make_unique<DecoderState>();
  int64_t frames = 0;
  int32_t rate = 1;
  for (auto _ : bench) {
    StreamWalk walk;
    if (OpenStreamWalk(*state, walk, bytes.data(), static_cast<int32_t>(bytes.size())) !=
        WALK_OPENED) {
      bench.SkipWithError("refused");
      return;
    }
    ApplyWalkSettings(*state, walk, WalkSettings{});
    rate = WalkOutputRate(*state, walk);
    state->hooks.context = &frames;
    state->hooks.emitGranule = [](void* c, DecoderState& s, int, int) {
      *static_cast<int64_t*>(c) += 576;
      benchmark::DoNotOptimize(s.pcmGranule[0]);
    };
    while (WalkStep(*state, walk) == 0) {
    }
  }
  bench.counters["audio_s_per_s"] =
      benchmark::Counter(static_cast<double>(frames) / rate, benchmark::Counter::kIsRate);
  bench.SetBytesProcessed(static_cast<int64_t>(bytes.size()) * bench.iterations());
}

void BM_DecodeLayer3(benchmark::State& s) {
  DecodeStream(s, "l3-he_44khz.bit");
}
void BM_DecodeLayer3JointStereo(benchmark::State& s) {
  DecodeStream(s, "l3-sin1k0db.bit");
}
void BM_DecodeLayer2(benchmark::State& s) {
  DecodeStream(s, "l2-fl16.bit");
}
BENCHMARK(BM_DecodeLayer3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeLayer3JointStereo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeLayer2)->Unit(benchmark::kMillisecond);

// One granule of one channel through the filterbank; arg 1 = extra high quality (direct form).
void BM_Synthesize(benchmark::State& bench) {
  auto state = std::make_unique<DecoderState>();
  state->channelCount = 2;
  state->latchedQuality = static_cast<uint8_t>(bench.range(0));
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> dist(-0.2f, 0.2f);
  for (auto& row : state->synthesisInput)
    for (float& x : row) x = dist(rng);
  for (auto _ : bench) {
    Synthesize(*state, 0);
    benchmark::DoNotOptimize(state->pcmGranule[0]);
  }
}
BENCHMARK(BM_Synthesize)->Arg(0)->Arg(1);

// One stereo granule through the filterbank: arg 0 = a call per channel, 1 = both in one call.
void BM_SynthesizeStereo(benchmark::State& bench) {
  auto state = std::make_unique<DecoderState>();
  state->channelCount = 2;
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> dist(-0.2f, 0.2f);
  alignas(32) float rows[2][32][18];
  for (auto& channel : rows)
    for (auto& row : channel)
      for (float& x : row) x = dist(rng);
  for (auto _ : bench) {
    if (bench.range(0) != 0) {
      SynthesizePair(*state, rows[0][0], rows[1][0], 18);
    } else {
      SynthesizeSlots(*state, 0, rows[0][0], 18);
      SynthesizeSlots(*state, 1, rows[1][0], 18);
    }
    benchmark::DoNotOptimize(state->pcmGranule[0]);
  }
}
BENCHMARK(BM_SynthesizeStereo)->Arg(0)->Arg(1);

// One granule's lines requantized band by band (the 44.1 kHz long bands), the values mostly small
// as in a 128 kbit/s stream: arg = the largest magnitude (15 and below take the AVX2 form's
// in-register lookups, 31 and below the AVX-512 form's, larger ones often the plain way).
void BM_RequantizeRuns(benchmark::State& bench) {
  auto state = std::make_unique<DecoderState>();
  InitLayer3Tables(*state);
  std::mt19937 rng(3);
  std::geometric_distribution<int> magnitude(0.2);
  const int largest = static_cast<int>(bench.range(0));
  int32_t q[576];
  for (int32_t& v : q) {
    const int m = std::min(magnitude(rng), largest);
    v = rng() & 1 ? -m : m;
  }
  GainRun runs[22];
  int begin = 0;
  for (int b = 0; b < 22; ++b) {
    const int end = LONG_BAND_ENDS[9][b] + 1;
    runs[b] = GainRun{begin, end, BandGain(-40 - b)};
    begin = end;
  }
  alignas(32) float xr[576];
  for (auto _ : bench) {
    RequantizeRuns(state->powerTable, q, runs, 22, xr);
    benchmark::DoNotOptimize(xr[0]);
  }
}
BENCHMARK(BM_RequantizeRuns)->Arg(15)->Arg(31)->Arg(100);

// One granule of one channel through the IMDCT: long blocks (arg 0) or short blocks (arg 2), with
// all 32 subbands transformed.
void BM_ImdctChannel(benchmark::State& bench) {
  auto state = std::make_unique<DecoderState>();
  InitLayer3Tables(*state);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> dist(-1000.0f, 1000.0f);
  for (float& x : state->spectrum[0]) x = dist(rng);
  const int blockType = static_cast<int>(bench.range(0));
  for (auto _ : bench) {
    ImdctChannel(*state, blockType, blockType, 32, 0);
    benchmark::DoNotOptimize(state->synthesisInput[0][0]);
  }
}
BENCHMARK(BM_ImdctChannel)->Arg(0)->Arg(2);

}  // namespace
}  // namespace plovex

BENCHMARK_MAIN();
