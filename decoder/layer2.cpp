#include "decoder/layer2.h"

#include <cstring>

#include "decoder/reservoir.h"
#include "decoder/synthesis.h"

namespace plovex {

namespace {

// One code of a class of quantization, requantized and scaled.
inline float Requantize(const Layer2QuantClass& q, int32_t code, float scale) {
  const float step = 2.0f / static_cast<float>(q.base + 1);
  const float offset = static_cast<float>(q.offset - 1.0);
  return (static_cast<float>(code) * step + offset) * scale * static_cast<float>(q.factor);
}

inline float RequantizeGrouped(const Layer2QuantClass& q, int32_t code, float scale) {
  const double value = code * 2.0 / (q.base + 1) - 1.0 + q.offset;
  return static_cast<float>(q.factor * value * scale);
}

// Three codes of one granule of one subband.
inline void ReadCodes(DecoderState& state, const Layer2QuantClass& q, int32_t codes[3]) {
  if (q.groupLevels) {
    uint32_t v = ReadMainBits(state, q.bits);
    const uint32_t n = static_cast<uint32_t>(q.groupLevels);
    codes[0] = static_cast<int32_t>(v % n);
    v /= n;
    codes[1] = static_cast<int32_t>(v % n);
    v /= n;
    codes[2] = static_cast<int32_t>(v % n);
  } else {
    for (int i = 0; i < 3; ++i) codes[i] = static_cast<int32_t>(ReadMainBits(state, q.bits));
  }
}

inline void StoreSamples(float* out, const Layer2QuantClass& q, const int32_t codes[3],
                         float scale) {
  for (int i = 0; i < 3; ++i) {
    out[i] = q.groupLevels ? RequantizeGrouped(q, codes[i], scale) : Requantize(q, codes[i], scale);
  }
}

void Synthesize18(DecoderState& state, int half) {
  for (int ch = 0; ch < state.channelCount; ++ch) {
    for (int sb = 0; sb < 32; ++sb) {
      std::memcpy(state.synthesisInput[sb], &state.layer2Samples[ch][sb][18 * half],
                  18 * sizeof(float));
    }
    Synthesize(state, ch);
  }
}

}  // namespace

const Layer2AllocTable* SelectLayer2Table(const FrameHeader& header) {
  if (header.id == 0) return &LAYER2_TABLE_LSF;
  const int32_t bitrate = BitrateKbps(header);
  const int32_t perChannel = header.mode == 3 ? bitrate : bitrate / 2;
  const int fs = header.samplingFrequency;  // 0 = 44.1, 1 = 48, 2 = 32 kHz
  switch (perChannel) {
    case 32:
    case 48:
      return fs == 2 ? &LAYER2_TABLE_D : &LAYER2_TABLE_C;
    case 56:
    case 64:
    case 80:
      return &LAYER2_TABLE_A;
    case 96:
    case 112:
    case 128:
    case 160:
    case 192:
      return fs == 1 ? &LAYER2_TABLE_A : &LAYER2_TABLE_B;
    default:
      return nullptr;
  }
}

int DecodeLayer2Frame(DecoderState& state, const FrameHeader& header, int /*frameNumber*/) {
  state.latchedQuality =
      state.hooks.extraHighQuality && state.hooks.extraHighQuality(state.hooks.context) ? 1 : 0;

  // Each frame starts the reservoir afresh.
  state.reservoirFill = 0;
  state.mainBitPos = 0;
  const int32_t bytes = FrameLength(header) + header.paddingBit - (header.protectionBit ? 4 : 6);
  if (AppendMainData(state, bytes) != 0) return -1;

  int channels = header.mode == 3 ? 1 : 2;
  int bound = header.mode == 1 ? 4 * (header.modeExtension + 1) : 32;
  const Layer2AllocTable* table = SelectLayer2Table(header);
  // No table: nothing is read and the frame decodes as silence.
  const int sblimit = table ? table->sblimit : 0;
  if (bound > sblimit) bound = sblimit;

  uint8_t allocation[2][32] = {};
  uint8_t scfsi[2][32] = {};
  float scale[2][32][3] = {};

  for (int sb = 0; sb < bound; ++sb)
    for (int ch = 0; ch < channels; ++ch)
      allocation[ch][sb] = static_cast<uint8_t>(ReadMainBits(state, table->width[sb]));
  for (int sb = bound; sb < sblimit; ++sb)
    allocation[0][sb] = allocation[1][sb] =
        static_cast<uint8_t>(ReadMainBits(state, table->width[sb]));

  for (int sb = 0; sb < sblimit; ++sb)
    for (int ch = 0; ch < channels; ++ch)
      if (allocation[ch][sb]) scfsi[ch][sb] = static_cast<uint8_t>(ReadMainBits(state, 2));

  for (int sb = 0; sb < sblimit; ++sb) {
    for (int ch = 0; ch < channels; ++ch) {
      if (!allocation[ch][sb]) continue;
      float* s = scale[ch][sb];
      switch (scfsi[ch][sb]) {
        case 0:
          s[0] = LAYER2_SCALEFACTORS[ReadMainBits(state, 6)];
          s[1] = LAYER2_SCALEFACTORS[ReadMainBits(state, 6)];
          s[2] = LAYER2_SCALEFACTORS[ReadMainBits(state, 6)];
          break;
        case 1:
          s[0] = s[1] = LAYER2_SCALEFACTORS[ReadMainBits(state, 6)];
          s[2] = LAYER2_SCALEFACTORS[ReadMainBits(state, 6)];
          break;
        case 2:
          s[0] = s[1] = s[2] = LAYER2_SCALEFACTORS[ReadMainBits(state, 6)];
          break;
        default:
          s[0] = LAYER2_SCALEFACTORS[ReadMainBits(state, 6)];
          s[1] = s[2] = LAYER2_SCALEFACTORS[ReadMainBits(state, 6)];
          break;
      }
    }
  }

  float(*out)[32][36] = state.layer2Samples;
  for (int g = 0; g < 12; ++g) {
    const int part = g / 4;
    int32_t codes[3];
    for (int sb = 0; sb < bound; ++sb) {
      for (int ch = 0; ch < channels; ++ch) {
        float* dst = &out[ch][sb][3 * g];
        const int a = allocation[ch][sb];
        if (!a) {
          dst[0] = dst[1] = dst[2] = 0.0f;
          continue;
        }
        const Layer2QuantClass& q = LAYER2_CLASSES[table->quantClass[sb][a]];
        if (q.bits == 0) {  // a code the table does not list
          dst[0] = dst[1] = dst[2] = 0.0f;
          continue;
        }
        ReadCodes(state, q, codes);
        StoreSamples(dst, q, codes, scale[ch][sb][part]);
      }
    }
    for (int sb = bound; sb < sblimit; ++sb) {
      const int a = allocation[0][sb];
      const Layer2QuantClass& q = LAYER2_CLASSES[a ? table->quantClass[sb][a] : 0];
      if (!a || q.bits == 0) {
        for (int ch = 0; ch < 2; ++ch)
          out[ch][sb][3 * g] = out[ch][sb][3 * g + 1] = out[ch][sb][3 * g + 2] = 0.0f;
        continue;
      }
      ReadCodes(state, q, codes);
      for (int ch = 0; ch < channels; ++ch)
        StoreSamples(&out[ch][sb][3 * g], q, codes, scale[ch][sb][part]);
    }
    for (int sb = sblimit; sb < 32; ++sb)
      for (int ch = 0; ch < 2; ++ch)
        out[ch][sb][3 * g] = out[ch][sb][3 * g + 1] = out[ch][sb][3 * g + 2] = 0.0f;
  }

  state.channelCount = channels;
  // Downmix: by the setting, or because the stream opened with one channel.
  if (channels == 2 && (state.options.downmixMono || state.options.outChannels == 1)) {
    for (int sb = 0; sb < 32; ++sb)
      for (int s = 0; s < 36; ++s) out[0][sb][s] = (out[0][sb][s] + out[1][sb][s]) * 0.5f;
    state.channelCount = 1;
  }

  if (state.hooks.dspSubband) state.hooks.dspSubband(state.hooks.context, state);
  if (state.hooks.eqOn && state.hooks.applyEqualizer && state.hooks.eqOn(state.hooks.context)) {
    state.hooks.applyEqualizer(state.hooks.context, state, 2);
  }

  // A one-channel frame in a two-channel stream is written to both channels.
  const bool widen = state.channelCount == 1 && state.options.outChannels == 2;
  const int frames = state.options.halfRate ? 288 : 576;
  if (widen) std::memcpy(out[1], out[0], sizeof out[0]);
  for (int half = 0; half < 2; ++half) {
    Synthesize18(state, half);
    if (widen) {
      for (int f = frames - 1; f >= 0; --f)
        state.pcmGranule[2 * f] = state.pcmGranule[2 * f + 1] = state.pcmGranule[f];
    }
    if (state.hooks.emitGranule) {
      const int saved = state.channelCount;
      if (widen) state.channelCount = 2;
      state.hooks.emitGranule(state.hooks.context, state, 2, half);
      state.channelCount = saved;
    }
  }
  if (widen) state.channelCount = 2;
  return 0;
}

}  // namespace plovex
