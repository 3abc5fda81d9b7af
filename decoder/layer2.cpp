#include "decoder/layer2.h"

#include <array>
#include <cstring>

#include "decoder/instruction_sets.h"
#include "decoder/reservoir.h"
#include "decoder/synthesis.h"

#ifdef PLOVEX_AVX2_FORMS
#include <immintrin.h>
#endif

namespace plovex {

namespace {

// Plain classes: code k becomes (k * step + offset) * scale * factor in single precision. step is
// 2 / (base + 1), a power of two, and k * step + offset needs at most 17 significant bits, so both
// are exact; only the two products round.
struct PlainClass {
  float step, offset, factor;
};

constexpr std::array<PlainClass, 18> MakePlainClasses() {
  std::array<PlainClass, 18> out{};
  for (int c = 1; c < 18; ++c) {
    const Layer2QuantClass& q = LAYER2_CLASSES[c];
    out[c] = {2.0f / static_cast<float>(q.base + 1), static_cast<float>(q.offset - 1.0),
              static_cast<float>(q.factor)};
  }
  return out;
}
inline constexpr std::array<PlainClass, 18> PLAIN_CLASSES = MakePlainClasses();

// The grouped classes 1, 2 and 4 (3, 5 and 9 levels) in the order of the tables below.
constexpr int GroupedIndex(int quantClass) {
  return quantClass == 1 ? 0 : quantClass == 2 ? 1 : 2;
}
inline constexpr int GROUPED_CLASS[3] = {1, 2, 4};

// Every requantized grouped sample: [grouped class][scale factor index][code], each the double
// product factor * (2k / (base + 1) - 1 + offset) * scale rounded once to single precision, so a
// sample is one lookup.
constexpr std::array<float, 3 * 64 * 9> MakeGroupedSamples() {
  std::array<float, 3 * 64 * 9> out{};
  for (int g = 0; g < 3; ++g) {
    const Layer2QuantClass& q = LAYER2_CLASSES[GROUPED_CLASS[g]];
    for (int s = 0; s < 64; ++s) {
      for (int k = 0; k < q.groupLevels; ++k) {
        const double value = k * 2.0 / (q.base + 1) - 1.0 + q.offset;
        out[(g * 64 + s) * 9 + k] = static_cast<float>(q.factor * value * LAYER2_SCALEFACTORS[s]);
      }
    }
  }
  return out;
}
inline constexpr std::array<float, 3 * 64 * 9> GROUPED_SAMPLES = MakeGroupedSamples();

// A grouped codeword v split into its three codes v mod n, (v / n) mod n, (v / n^2) mod n, a byte
// each from the lowest (the AVX2 form widens the four bytes into a vector of indices), for every
// codeword of the class's width (5, 7 and 10 bits).
constexpr std::array<uint32_t, 32 + 128 + 1024> MakeGroupSplits() {
  std::array<uint32_t, 32 + 128 + 1024> out{};
  int at = 0;
  for (const int c : GROUPED_CLASS) {
    const Layer2QuantClass& q = LAYER2_CLASSES[c];
    const uint32_t n = static_cast<uint32_t>(q.groupLevels);
    for (uint32_t v = 0; v < (1u << q.bits); ++v)
      out[at++] = v % n | (v / n % n) << 8 | (v / n / n % n) << 16;
  }
  return out;
}
inline constexpr std::array<uint32_t, 32 + 128 + 1024> GROUP_SPLITS = MakeGroupSplits();
inline constexpr int GROUP_SPLIT_AT[3] = {0, 32, 160};

// The frame's bits on a local position: a 32-bit big-endian word at the byte position, the bit
// position wrapping at the end of the ring.
struct FrameBits {
  const uint8_t* ring;
  int32_t pos;
  __attribute__((always_inline)) uint32_t Read(int n) {
    uint32_t word;
    std::memcpy(&word, ring + (pos >> 3), 4);
    word = __builtin_bswap32(word);
    const uint32_t v = (word << (pos & 7)) >> (32 - n);
    pos = (pos + n) & (RESERVOIR_RING * 8 - 1);
    return v;
  }
};

// How one channel's subband is read and requantized in every granule.
struct SubbandPlan {
  int32_t bits;             // codeword width; 0 = silence
  const uint32_t* split;    // grouped: codeword -> three codes; nullptr for a plain class
  const float* grouped[3];  // grouped: the requantized codes of each part's scale factor
  PlainClass plain;
  float scale[3];
};

__attribute__((always_inline)) inline void PlanSubband(SubbandPlan& plan, int quantClass,
                                                       const uint8_t scaleIndex[3]) {
  const Layer2QuantClass& q = LAYER2_CLASSES[quantClass];
  plan.bits = q.bits;
  plan.split = nullptr;
  if (q.bits == 0) return;
  if (q.groupLevels) {
    const int g = GroupedIndex(quantClass);
    plan.split = &GROUP_SPLITS[GROUP_SPLIT_AT[g]];
#pragma GCC unroll 3
    for (int p = 0; p < 3; ++p) plan.grouped[p] = &GROUPED_SAMPLES[(g * 64 + scaleIndex[p]) * 9];
  } else {
    plan.plain = PLAIN_CLASSES[quantClass];
#pragma GCC unroll 3
    for (int p = 0; p < 3; ++p) plan.scale[p] = LAYER2_SCALEFACTORS[scaleIndex[p]];
  }
}

// One coded subband of one channel in the order of the bitstream. A grouped class's samples are
// looked up as its codewords are read, into samples (and, from the bound on, with the other
// channel's scale factors into second); a plain class's codes are kept for RequantizeSubband.
struct CodedSubband {
  int32_t bits;           // codeword width
  int32_t width;          // bits of one granule: one grouped codeword or three plain ones
  const uint32_t* split;  // grouped classes, else nullptr
  int32_t* codes;         // plain classes: its 36 codes
  const SubbandPlan* plan;
  float* samples;
  const SubbandPlan* secondPlan;  // nullptr below the bound
  float* second;
};

// A grouped codeword's three samples of granule g (of 12), from its split codes; SECOND (from the
// bound on) also puts them with the other channel's scale factors.
template <bool SECOND>
__attribute__((always_inline)) inline void PutGroupedSamples(const CodedSubband& c, int g,
                                                             uint32_t three) {
  const int part = g >> 2;
  const uint32_t k0 = three & 255, k1 = (three >> 8) & 255, k2 = three >> 16;
  const float* values = c.plan->grouped[part];
  float* o = c.samples + 3 * g;
  o[0] = values[k0];
  o[1] = values[k1];
  o[2] = values[k2];
  if constexpr (SECOND) {
    values = c.secondPlan->grouped[part];
    o = c.second + 3 * g;
    o[0] = values[k0];
    o[1] = values[k1];
    o[2] = values[k2];
  }
}
__attribute__((always_inline)) inline void PutGrouped(const CodedSubband& c, int g,
                                                      uint32_t three) {
  if (c.secondPlan)
    PutGroupedSamples<true>(c, g, three);
  else
    PutGroupedSamples<false>(c, g, three);
}

__attribute__((always_inline)) inline uint64_t LoadBigEndian64(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return __builtin_bswap64(word);
}

// The up to 48 bits of one granule's codes of a subband, `width` bits at bit position pos.
__attribute__((always_inline)) inline uint64_t GranuleBits(const uint8_t* ring, int32_t pos,
                                                           int32_t width) {
  return (LoadBigEndian64(ring + (pos >> 3)) << (pos & 7)) >> (64 - width);
}

// A grouped subband's twelve codewords, one granule's perGranule bits apart from pos on.
template <bool SECOND>
__attribute__((always_inline)) inline void ReadGroupedSubband(const uint8_t* ring, int32_t pos,
                                                              int32_t perGranule,
                                                              const CodedSubband& c) {
#pragma GCC unroll 4
  for (int g = 0; g < 12; ++g)
    PutGroupedSamples<SECOND>(c, g, c.split[GranuleBits(ring, pos + g * perGranule, c.width)]);
}

#ifdef PLOVEX_AVX2_FORMS
// ReadGroupedSubband with a codeword's three samples picked from the part's row of requantized
// codes by one permutation: the split codes widened into a vector of indices. NINE (the class of
// nine levels, whose row has one value more than a permutation reaches) puts the ninth value where
// the index is 8. Each granule's four lanes are stored at once, the fourth on the next granule's
// first sample, which that granule's store then writes; the last granule stores its three. (A
// call of its own: an AVX2 body cannot be inlined into the shared one that the frame's two forms
// inline.)
template <bool SECOND, bool NINE>
__attribute__((target("avx2,bmi2"))) void ReadGroupedSubbandAvx2(
    const uint8_t* ring, int32_t pos, int32_t perGranule, const CodedSubband& c) {
  __m256 rows[2][3];
  __m128 ninth[2][3];
  const SubbandPlan* plans[2] = {c.plan, c.secondPlan};
  for (int s = 0; s < (SECOND ? 2 : 1); ++s) {
    for (int p = 0; p < 3; ++p) {
      rows[s][p] = _mm256_loadu_ps(plans[s]->grouped[p]);
      if constexpr (NINE) ninth[s][p] = _mm_set1_ps(plans[s]->grouped[p][8]);
    }
  }
  float* outs[2] = {c.samples, c.second};
#pragma GCC unroll 12
  for (int g = 0; g < 12; ++g) {
    const uint32_t v = static_cast<uint32_t>(GranuleBits(ring, pos + g * perGranule, c.width));
    const __m128i k = _mm_cvtepu8_epi32(_mm_loadu_si32(c.split + v));
    const __m256i index = _mm256_castsi128_si256(k);
    __m128i nine;
    if constexpr (NINE) nine = _mm_cmpeq_epi32(k, _mm_set1_epi32(8));
#pragma GCC unroll 2
    for (int s = 0; s < (SECOND ? 2 : 1); ++s) {
      __m128 three = _mm256_castps256_ps128(_mm256_permutevar8x32_ps(rows[s][g >> 2], index));
      if constexpr (NINE) three = _mm_blendv_ps(three, ninth[s][g >> 2], _mm_castsi128_ps(nine));
      float* o = outs[s] + 3 * g;
      if (g < 11) {
        _mm_storeu_ps(o, three);
      } else {
        _mm_storel_pi(reinterpret_cast<__m64*>(o), three);
        _mm_store_ss(o + 2, _mm_movehl_ps(three, three));
      }
    }
  }
}
#endif

// The codes of the twelve granules. When the frame's last code ends well before the end of the
// ring, each granule's codes of a subband are taken from one 64-bit load; otherwise (only a damaged
// frame reads that far) every code is read with the ring's wrapping rule. Both read the same bits.
// A granule's codes take the same bits in every granule, so in the first case a subband's codes lie
// perGranule bits apart and are read a subband at a time: no branch on the subband's kind per code,
// and no load waits on the position the one before moved to.
template <bool AVX2>
__attribute__((always_inline)) inline int32_t ReadSampleCodes(FrameBits bits,
                                                              const CodedSubband* list, int count,
                                                              int32_t perGranule) {
  if (bits.pos + 12 * perGranule + 64 > RESERVOIR_RING * 8) {
    for (int g = 0; g < 12; ++g) {
      for (int i = 0; i < count; ++i) {
        const CodedSubband& c = list[i];
        if (c.split) {
          PutGrouped(c, g, c.split[bits.Read(c.bits)]);
        } else {
          int32_t* k = c.codes + 3 * g;
          k[0] = static_cast<int32_t>(bits.Read(c.bits));
          k[1] = static_cast<int32_t>(bits.Read(c.bits));
          k[2] = static_cast<int32_t>(bits.Read(c.bits));
        }
      }
    }
    return bits.pos;
  }
  const uint8_t* ring = bits.ring;
  int32_t pos = bits.pos;
  for (int i = 0; i < count; ++i) {
    const CodedSubband& c = list[i];
    if (c.split) {
#ifdef PLOVEX_AVX2_FORMS
      if constexpr (AVX2) {
        const bool nine = c.bits == LAYER2_CLASSES[GROUPED_CLASS[2]].bits;
        if (c.secondPlan) {
          if (nine)
            ReadGroupedSubbandAvx2<true, true>(ring, pos, perGranule, c);
          else
            ReadGroupedSubbandAvx2<true, false>(ring, pos, perGranule, c);
        } else {
          if (nine)
            ReadGroupedSubbandAvx2<false, true>(ring, pos, perGranule, c);
          else
            ReadGroupedSubbandAvx2<false, false>(ring, pos, perGranule, c);
        }
        pos += c.width;
        continue;
      }
#endif
      if (c.secondPlan)
        ReadGroupedSubband<true>(ring, pos, perGranule, c);
      else
        ReadGroupedSubband<false>(ring, pos, perGranule, c);
    } else {
      const uint64_t mask = (uint64_t{1} << c.bits) - 1;
#pragma GCC unroll 4
      for (int g = 0; g < 12; ++g) {
        const uint64_t v = GranuleBits(ring, pos + g * perGranule, c.width);  // three codes
        int32_t* k = c.codes + 3 * g;
        k[0] = static_cast<int32_t>(v >> (2 * c.bits));
        k[1] = static_cast<int32_t>((v >> c.bits) & mask);
        k[2] = static_cast<int32_t>(v & mask);
      }
    }
    pos += c.width;
  }
  return bits.pos + 12 * perGranule;
}

typedef float Vec4 __attribute__((vector_size(16)));
typedef int32_t Vec4i __attribute__((vector_size(16)));

// The 36 codes of one channel's subband of a plain class, requantized: twelve with each part's
// scale factor.
__attribute__((always_inline)) inline void RequantizeSubband(float* out, const SubbandPlan& plan,
                                                             const int32_t codes[36]) {
  const PlainClass c = plan.plain;
  const Vec4 step = {c.step, c.step, c.step, c.step};
  const Vec4 offset = {c.offset, c.offset, c.offset, c.offset};
  const Vec4 factor = {c.factor, c.factor, c.factor, c.factor};
  for (int p = 0; p < 3; ++p) {
    const float s = plan.scale[p];
    const Vec4 scale = {s, s, s, s};
    for (int i = 12 * p; i < 12 * p + 12; i += 4) {
      Vec4i k;
      std::memcpy(&k, codes + i, sizeof k);
      const Vec4 v = (__builtin_convertvector(k, Vec4) * step + offset) * scale * factor;
      std::memcpy(out + i, &v, sizeof v);
    }
  }
}

// 36 zero samples: nine vector stores. (The empty asm hides that the vector is zero, so the
// compiler does not turn the stores back into a string instruction, slow to start for so few
// bytes.)
inline void ClearSubband(float* samples) {
  Vec4 zero = {};
  __asm__("" : "+x"(zero));
  for (int i = 0; i < 36; i += 4) std::memcpy(samples + i, &zero, sizeof zero);
}

// The filterbank reads slots 18 * half .. 18 * half + 17 of each subband in place.
void Synthesize18(DecoderState& state, int half) {
  if (state.channelCount == 2)
    SynthesizePair(state, &state.layer2Samples[0][0][18 * half],
                   &state.layer2Samples[1][0][18 * half], 36);
  else
    SynthesizeSlots(state, 0, &state.layer2Samples[0][0][18 * half], 36);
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

namespace {

// The frame's decoding, built twice: for plain x86-64 and for AVX2 machines with BMI2, where the
// bit reads take BMI2's shifts (any register for the count, no flags) and the vector code the
// three-operand forms. Both perform the same operations on the samples in the same order.
template <bool AVX2>
__attribute__((always_inline)) inline int DecodeFrame(DecoderState& state,
                                                      const FrameHeader& header) {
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

  FrameBits bits{state.mainDataReservoir, state.mainBitPos};
  uint8_t allocation[2][32] = {};
  uint8_t scfsi[2][32] = {};
  uint8_t scaleIndex[2][32][3] = {};

  for (int sb = 0; sb < bound; ++sb)
    for (int ch = 0; ch < channels; ++ch)
      if (const int w = table->width[sb]) allocation[ch][sb] = static_cast<uint8_t>(bits.Read(w));
  for (int sb = bound; sb < sblimit; ++sb)
    if (const int w = table->width[sb])
      allocation[0][sb] = allocation[1][sb] = static_cast<uint8_t>(bits.Read(w));

  for (int sb = 0; sb < sblimit; ++sb)
    for (int ch = 0; ch < channels; ++ch)
      if (allocation[ch][sb]) scfsi[ch][sb] = static_cast<uint8_t>(bits.Read(2));

  for (int sb = 0; sb < sblimit; ++sb) {
    for (int ch = 0; ch < channels; ++ch) {
      if (!allocation[ch][sb]) continue;
      uint8_t* s = scaleIndex[ch][sb];
      switch (scfsi[ch][sb]) {
        case 0:
          s[0] = static_cast<uint8_t>(bits.Read(6));
          s[1] = static_cast<uint8_t>(bits.Read(6));
          s[2] = static_cast<uint8_t>(bits.Read(6));
          break;
        case 1:
          s[0] = s[1] = static_cast<uint8_t>(bits.Read(6));
          s[2] = static_cast<uint8_t>(bits.Read(6));
          break;
        case 2:
          s[0] = s[1] = s[2] = static_cast<uint8_t>(bits.Read(6));
          break;
        default:
          s[0] = static_cast<uint8_t>(bits.Read(6));
          s[1] = s[2] = static_cast<uint8_t>(bits.Read(6));
          break;
      }
    }
  }

  // Each coded subband's reading and requantization, worked out once for the twelve granules;
  // subbands that stay silent are cleared once. The coded ones are listed in the order of the
  // bitstream, where their codes are read first (grouped classes requantized on the way), then
  // each subband of a plain class is requantized in one pass. From the bound on both channels
  // requantize the one set of codes.
  float(*out)[32][36] = state.layer2Samples;
  SubbandPlan plan[2][32];
  int32_t codes[2][32][36];
  CodedSubband list[64];
  int count = 0;
  int32_t perGranule = 0;  // the bits of one granule's codes
  for (int sb = 0; sb < sblimit; ++sb) {
    const int coded = sb < bound ? channels : 1;
    for (int ch = 0; ch < coded; ++ch) {
      const int a = allocation[ch][sb];
      PlanSubband(plan[ch][sb], a ? table->quantClass[sb][a] : 0, scaleIndex[ch][sb]);
    }
    const bool shared = sb >= bound && channels == 2;
    if (sb >= bound) {
      // Coded once, requantized with each channel's own scale factors.
      if (plan[0][sb].bits) {
        const int a = allocation[0][sb];
        PlanSubband(plan[1][sb], table->quantClass[sb][a], scaleIndex[1][sb]);
      } else {
        plan[1][sb].bits = 0;
      }
    }
    // Silent subbands: below the bound only the frame's channels are written, from the bound on
    // both.
    const int written = sb < bound ? channels : 2;
    for (int ch = 0; ch < written; ++ch)
      if (!plan[ch][sb].bits) ClearSubband(out[ch][sb]);
    for (int ch = 0; ch < coded; ++ch) {
      const SubbandPlan& p = plan[ch][sb];
      if (!p.bits) continue;
      const int32_t width = p.split ? p.bits : 3 * p.bits;
      perGranule += width;
      list[count++] = {p.bits,      width, p.split, codes[ch][sb], &p, out[ch][sb],
                       shared ? &plan[1][sb] : nullptr, out[1][sb]};
    }
  }
  for (int sb = sblimit; sb < 32; ++sb)
    for (int ch = 0; ch < 2; ++ch) ClearSubband(out[ch][sb]);

  bits.pos = ReadSampleCodes<AVX2>(bits, list, count, perGranule);
  for (int i = 0; i < count; ++i) {
    const CodedSubband& c = list[i];
    if (c.split) continue;
    RequantizeSubband(c.samples, *c.plan, c.codes);
    if (c.secondPlan) RequantizeSubband(c.second, *c.secondPlan, c.codes);
  }
  state.mainBitPos = bits.pos;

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

#ifdef PLOVEX_AVX2_FORMS
__attribute__((target("avx2,bmi2"))) int DecodeFrameAvx2(DecoderState& state,
                                                         const FrameHeader& header) {
  return DecodeFrame<true>(state, header);
}
#endif

}  // namespace

int DecodeLayer2Frame(DecoderState& state, const FrameHeader& header, int /*frameNumber*/) {
#ifdef PLOVEX_AVX2_FORMS
  if (CPU_HAS_AVX2_BMI2) return DecodeFrameAvx2(state, header);
#endif
  return DecodeFrame<false>(state, header);
}

}  // namespace plovex
