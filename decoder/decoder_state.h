// The whole working state of one MPEG audio decoder. The caller owns it and passes it to every
// decoder call, so several decoders can run side by side; nothing in it is allocated while
// decoding. What leaves the decoder goes through the callbacks in DecoderHooks.
#pragma once

#include <cstdint>

#include "decoder/frame_header.h"

namespace plovex {

struct DecoderState;

// Calls out of the decoder. Every pointer may be empty; context is passed back unchanged.
struct DecoderHooks {
  void* context = nullptr;
  // A granule's PCM is complete in PcmGranule. layout 3 = Layer III (half is the granule index),
  // layout 2 = Layer II (half selects slots 0-17 or 18-35 of Layer2Samples).
  void (*emitGranule)(void* context, DecoderState& state, int layout, int half) = nullptr;
  // DSP plug-in hooks on the spectrum (Layer III, once per granule) and on the subband samples
  // (Layer II, once per frame).
  void (*dspSpectrum)(void* context, DecoderState& state) = nullptr;
  void (*dspSubband)(void* context, DecoderState& state) = nullptr;
  // The equalizer: called only while eqOn answers true. layout as for emitGranule.
  void (*applyEqualizer)(void* context, DecoderState& state, int layout) = nullptr;
  // Read once per granule (Layer III) or frame (Layer II) to decide on applyEqualizer.
  bool (*eqOn)(void* context) = nullptr;
  // Read at the start of every frame and latched for that frame.
  bool (*extraHighQuality)(void* context) = nullptr;
  // inSync changed: the play-state indicator follows it (1 in sync, 0 sync lost).
  void (*syncChanged)(void* context, int inSync) = nullptr;
};

// Output options, set by the caller when it opens a stream and constant for the stream.
struct DecoderOptions {
  int32_t downmixMono = 0;
  int32_t reverseStereo = 0;
  int32_t halfRate = 0;
  // The channel count the stream opened with (1 or 2); every frame's PCM carries this many
  // channels: a two-channel frame in a one-channel stream is mixed down, a one-channel frame in a
  // two-channel stream is written to both. 0 lets each frame keep its own count.
  int32_t outChannels = 0;
};

// Layer III side information of the current frame, in stream order.
struct SideInfo {
  int32_t main_data_begin = 0;
  int32_t scfsi[2][4] = {};
  int32_t part2_3_length[2][2] = {};
  int32_t big_values[2][2] = {};
  int32_t global_gain[2][2] = {};
  int32_t scalefac_compress[2][2] = {};
  int32_t window_switching_flag[2][2] = {};
  int32_t block_type[2][2] = {};
  int32_t mixed_block_flag[2][2] = {};
  int32_t table_select[2][2][3] = {};
  int32_t subblock_gain[2][2][3] = {};
  int32_t region0_count[2][2] = {};
  int32_t region1_count[2][2] = {};
  int32_t preflag[2][2] = {};
  int32_t scalefac_scale[2][2] = {};
  int32_t count1table_select[2][2] = {};
};

inline constexpr int RESERVOIR_RING = 4096;
inline constexpr int RESERVOIR_OVERRUN = 2048;

struct DecoderState {
  // Input and calls out, set by the caller.
  InputWindow* input = nullptr;
  DecoderHooks hooks;
  DecoderOptions options;

  // Header search (frame header and sync).
  uint8_t headerBuffer[32 + 3] = {};  // three bytes of slack for the 32-bit reads
  int32_t headerBitPos = 0;
  int32_t outermostLookahead = 0;
  int32_t searchDepth = 0;  // > 0 while FindFrameHeader runs, so nested calls know they are nested
  int32_t inSync = 0;

  // Main data reservoir: a 4096-byte ring, its first eight bytes mirrored right after it, and
  // 2048 bytes for the part of an append that runs past the ring.
  uint8_t mainDataReservoir[RESERVOIR_RING + RESERVOIR_OVERRUN] = {};
  int32_t reservoirFill = 0;
  int32_t mainBitPos = 0;
  int32_t priming = 0;
  int32_t primedBytes = 0;

  // Layer III.
  SideInfo sideInfo;
  int32_t scalefacLong[2][2][22] = {};
  int32_t scalefacShort[2][2][13][3] = {};
  int32_t intensityLimits[21 + 1] = {};   // per-band largest codable value, then intensity_scale
  const int16_t* longBandRow = nullptr;   // last line of each of the 22 long bands
  const int16_t* shortBandRow = nullptr;  // last line of each of the 13 short bands, per window
  int32_t quantized[2][578] = {};
  alignas(32) float spectrum[2][576] = {};
  int32_t decodedLines[2] = {};
  int32_t subbandCount[2] = {};
  alignas(32) float overlapBuffer[2][32][18] = {};

  // Layer III tables, built once by InitLayer3Tables (the frame decoder builds them itself if
  // nobody did).
  int32_t layer3TablesReady = 0;
  float powerTable[8192 + 15] = {};  // k^(4/3); past 8191 for magnitudes 8192..8206 (linbits 13)
  alignas(32) float imdctWindows[3][36] = {};  // normal, start, stop
  float shortWindow[12] = {};
  alignas(32) float imdctLongCos[18][20] = {};  // 18 inputs x 18 independent outputs, padded
  alignas(32) float imdctShortCos[6][8] = {};   // 6 inputs x 6 independent outputs, padded

  // Synthesis.
  alignas(32) float synthesisInput[32][18] = {};
  // Per channel, the 32-point cosine transform of each of the last 15 slots, oldest first from
  // synthesisFirst, with room behind them for the 18 slots of the next two granules and one
  // record of padding: a slot's 32 values, then the same in reverse order. Row 0 of the transform
  // is also kept on its own (with the vector lanes that pad it).
  alignas(64) float synthesisHistory[2][15 + 2 * 18 + 1][64] = {};
  int32_t synthesisFirst[2] = {};
  alignas(32) float synthesisRow0[2][40] = {};
  int32_t historyIndex[2] = {};
  int32_t historyPhase[2] = {};
  uint8_t latchedQuality = 0;
  int32_t lastQuality = 0;

  // Output of the current frame.
  alignas(32) int16_t pcmGranule[576 * 2] = {};
  alignas(32) float layer2Samples[2][32][36] = {};
  int32_t channelCount = 0;
  FrameHeader header;  // the frame being decoded
};

}  // namespace plovex
