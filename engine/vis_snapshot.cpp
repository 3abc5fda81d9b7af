/*
 * Turns one decoded granule into 75 display bytes. ComputeVisSnapshot clears the buffer, then lets
 * one helper fill it: the oscilloscope averages finished PCM, while the analyzer and the level
 * meter read the spectrum or subband samples. Only levelPeak carries over between calls.
 */
#include "engine/vis_snapshot.h"

#include <algorithm>
#include <cstring>

#include "decoder/decoder_state.h"

namespace plovex {

namespace {

void Scope(const DecoderState& state, int granuleBytes, uint8_t out[75]) {
  const int16_t* v = state.pcmGranule;
  const int count = std::min(granuleBytes / 2, 576 * 2);
  const float step = static_cast<float>(granuleBytes) / 150.0f;
  float acc = 0;
  int o = 0;
  for (int p = 0; p < 75; ++p) {
    // The step is fractional and accumulates, so rounding does not drift: 2304 bytes give 15.36
    // samples a point, and the first points end at samples 15, 30 and 46.
    acc += step;
    const int t = std::min(static_cast<int>(acc), count);
    int64_t s = 0;
    if (t > o) {
      for (int i = o; i < t; ++i) s += v[i];
      o = t;
    }
    // The mean sample is scaled to roughly -16 to 16 and stored as a signed value in the unsigned
    // byte.
    const int point = static_cast<int>(static_cast<float>(s) / (step * 65536.0f) * 32.0f);
    out[p] = static_cast<uint8_t>(static_cast<int8_t>(point));
  }
}

// Clamps before the cast, since converting an out-of-range float to an integer is undefined.
uint8_t BarByte(float value) {
  if (value < 0) return 0;
  if (value > 255) return 255;
  return static_cast<uint8_t>(value);
}

void Analyzer(const DecoderState& state, int layout, int half, uint8_t out[75]) {
  const int channels = state.channelCount == 2 ? 2 : 1;
  for (int b = 0; b < 75; ++b) {
    const int from = ANALYZER_BANDS[b];
    const int to = ANALYZER_BANDS[b + 1];
    const float w = static_cast<float>(to - from);
    float s = 0;
    float value;
    if (layout == 3) {
      for (int j = from; j < to; ++j) {
        s += channels == 2 ? (state.spectrum[0][j] + state.spectrum[1][j]) * 0.5f
                           : state.spectrum[0][j];
      }
      // The weight grows with the band number and shrinks with its width: band 10, one line wide,
      // gets 121, and band 74, 187 lines wide, about 5.7.
      value = (static_cast<float>(b) / w * 12.0f + 1.0f) * s * 1.8f;
    } else {
      for (int j = from; j < to; ++j) {
        for (int k = 0; k < channels; ++k) s += state.layer2Samples[k][j / 18][18 * half + j % 18];
      }
      if (channels == 2) s *= 0.5f;
      value = (static_cast<float>(b) / w * 16.0f + 2.0f) * s * 1.8f;
    }
    out[b] = BarByte(value);
  }
}

uint8_t LevelByte(float value) {
  if (value < 0) return 0;
  if (value > 128) return 128;
  return static_cast<uint8_t>(value);
}

void Level(const DecoderState& state, int layout, float& levelPeak, uint8_t out[75]) {
  // Uses the peak from before this granule, so a new maximum lowers the gain only from the next
  // call. levelPeak is a divisor and must not be zero.
  const float gain = 98304.0f / levelPeak;
  auto average = [&](int c) {
    float s = 0;
    for (int i = 0; i < 12; ++i)
      s += layout == 3 ? state.spectrum[c][i] : state.layer2Samples[c][0][i];
    return s / 12.0f;
  };
  const float l = average(0);
  const float r = state.channelCount == 2 ? average(1) : l;
  levelPeak = std::max({levelPeak, l, r});
  out[0] = LevelByte(gain * l);
  out[1] = LevelByte(gain * r);
}

}  // namespace

void ComputeVisSnapshot(const DecoderState& state, int layout, int half, int kind, int granuleBytes,
                        float& levelPeak, uint8_t out[75]) {
  std::memset(out, 0, 75);
  switch (kind) {
    case VIS_KIND_SCOPE:
      Scope(state, granuleBytes, out);
      break;
    case VIS_KIND_ANALYZER:
      Analyzer(state, layout, half ? 1 : 0, out);
      break;
    case VIS_KIND_LEVEL:
      Level(state, layout, levelPeak, out);
      break;
    default:
      break;
  }
}

}  // namespace plovex
