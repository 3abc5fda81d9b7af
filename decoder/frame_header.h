// MPEG audio frame headers: the raw fields, the rate tables and the frame length, shared by the
// decoder and the engine.
#pragma once

#include <cstdint>

namespace plovex {

// The compressed bytes in memory, owned by the engine; the decoder only reads them and advances
// readPos, and never reads past start + length.
struct InputWindow {
  const uint8_t* start = nullptr;
  int32_t length = 0;
  const uint8_t* readPos = nullptr;
};

// The thirteen raw header fields in stream order; nothing derived is stored.
struct FrameHeader {
  int32_t syncLowBit = 0;
  int32_t id = 0;
  int32_t layer = 0;  // raw code: 3 = Layer I, 2 = Layer II, 1 = Layer III
  int32_t protectionBit = 0;
  int32_t bitrateIndex = 0;
  int32_t samplingFrequency = 0;
  int32_t paddingBit = 0;
  int32_t privateBit = 0;
  int32_t mode = 0;  // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
  int32_t modeExtension = 0;
  int32_t copyrightBit = 0;
  int32_t originalBit = 0;
  int32_t emphasis = 0;
};

enum : int {
  HEADER_OK = 0,
  HEADER_FREE_FORMAT = 16,
  HEADER_NOT_FOUND = 32,
  HEADER_NEED_DATA = 48,
};

// Indexed by (syncLowBit * 2 + id) * 3 + samplingFrequency.
inline constexpr int32_t SAMPLE_RATES[12] = {
    11025, 12000, 8000,   // extension
    11025, 12000, 8000,   // syncLowBit 0 with id 1: never accepted
    22050, 24000, 16000,  // MPEG-2 lower sampling frequencies
    44100, 48000, 32000,  // MPEG-1
};

// kbit/s, indexed by row * 15 + bitrateIndex with row = 3 * id + (3 - layer).
inline constexpr int16_t BITRATES[6 * 15] = {
    // lower sampling frequencies: Layer I, II, III
    0,
    32,
    48,
    56,
    64,
    80,
    96,
    112,
    128,
    144,
    160,
    176,
    192,
    224,
    256,
    0,
    8,
    16,
    24,
    32,
    40,
    48,
    56,
    64,
    80,
    96,
    112,
    128,
    144,
    160,
    0,
    8,
    16,
    24,
    32,
    40,
    48,
    56,
    64,
    80,
    96,
    112,
    128,
    144,
    160,
    // MPEG-1: Layer I, II, III
    0,
    32,
    64,
    96,
    128,
    160,
    192,
    224,
    256,
    288,
    320,
    352,
    384,
    416,
    448,
    0,
    32,
    48,
    56,
    64,
    80,
    96,
    112,
    128,
    160,
    192,
    224,
    256,
    320,
    384,
    0,
    32,
    40,
    48,
    56,
    64,
    80,
    96,
    112,
    128,
    160,
    192,
    224,
    256,
    320,
};

inline constexpr int SampleRateIndex(const FrameHeader& h) {
  return (h.syncLowBit * 2 + h.id) * 3 + h.samplingFrequency;
}
inline constexpr int32_t SampleRate(const FrameHeader& h) {
  return SAMPLE_RATES[SampleRateIndex(h)];
}
inline constexpr int32_t BitrateKbps(const FrameHeader& h) {
  return BITRATES[(3 * h.id + (3 - h.layer)) * 15 + h.bitrateIndex];
}

// Frame size in bytes without the padding byte.
inline constexpr int32_t FrameLength(const FrameHeader& h) {
  const int32_t fs = SampleRate(h);
  const int32_t kbps = BitrateKbps(h);
  if (h.layer == 1 && h.id == 0) return kbps * 72000 / fs;
  return kbps * 144000 / fs;
}

}  // namespace plovex
