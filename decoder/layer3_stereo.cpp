#include "decoder/layer3_stereo.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "decoder/instruction_sets.h"
#include "decoder/layer3_bands.h"
#include "decoder/layer3_requantize.h"

namespace plovex {

namespace {

constexpr float SQRT_HALF = 0.70710678118654752f;

typedef float Lines4 __attribute__((vector_size(16)));

inline Lines4 LoadLines(const float* p) {
  Lines4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void StoreLines(float* p, Lines4 v) {
  std::memcpy(p, &v, sizeof v);
}

// Lines [begin, end) from middle and side (in left and right) to left and right: four lines at a
// time, then the rest one by one, each line the same sum, difference and products.
inline void MiddleSideToLeftRight(float* left, float* right, int begin, int end) {
  int i = begin;
  for (; i + 4 <= end; i += 4) {
    const Lines4 m = LoadLines(left + i), d = LoadLines(right + i);
    StoreLines(left + i, (m + d) * SQRT_HALF);
    StoreLines(right + i, (m - d) * SQRT_HALF);
  }
  for (; i < end; ++i) {
    const float m = left[i];
    const float d = right[i];
    left[i] = (m + d) * SQRT_HALF;
    right[i] = (m - d) * SQRT_HALF;
  }
}

// Lines [begin, end) of an intensity-coded band: the left channel's values shared out to both
// channels by kl and kr, four lines at a time and then one by one.
inline void ShareIntensity(float* left, float* right, int begin, int end, float kl, float kr) {
  int i = begin;
  for (; i + 4 <= end; i += 4) {
    const Lines4 x = LoadLines(left + i);
    StoreLines(left + i, x * kl);
    StoreLines(right + i, x * kr);
  }
  for (; i < end; ++i) {
    const float x = left[i];
    left[i] = x * kl;
    right[i] = x * kr;
  }
}

// The right channel's share of an intensity-coded value, 1 / (1 + tan(is_pos * pi / 12)).
constexpr float INTENSITY_RATIO[7] = {1.0f,         0.788675135f, 0.633974596f, 0.5f,
                                      0.366025404f, 0.211324865f, 0.0f};

// 2^(-k/4) and 2^(-k/2), k = 0..31 (lower sampling frequencies, by intensity_scale).
struct IntensityFactors {
  float values[2][32];
};
constexpr IntensityFactors MakeIntensityFactors() {
  constexpr float QUARTER[4] = {1.0f, 0.840896415f, 0.707106781f, 0.594603558f};
  IntensityFactors f{};
  for (int k = 0; k < 32; ++k) {
    float quarter = QUARTER[k & 3];
    for (int i = 0; i < (k >> 2); ++i) quarter *= 0.5f;
    float half = (k & 1) ? QUARTER[2] : 1.0f;
    for (int i = 0; i < (k >> 1); ++i) half *= 0.5f;
    f.values[0][k] = quarter;
    f.values[1][k] = half;
  }
  return f;
}
constexpr IntensityFactors INTENSITY_FACTORS = MakeIntensityFactors();

constexpr float ALIAS_CS[8] = {0.8574929f, 0.881742f,  0.94962865f, 0.9833146f,
                               0.9955178f, 0.9991606f, 0.9998992f,  0.99999315f};
constexpr float ALIAS_CA[8] = {-0.51449573f, -0.47173196f,  -0.31337744f,  -0.1819132f,
                               -0.09457419f, -0.040965583f, -0.014198569f, -0.0036999746f};

// One scale factor band (of one window, for short bands) in the Huffman order of the lines.
struct Span {
  int16_t begin;       // first value, in decoded order
  int16_t end;         // one past the last
  int16_t band;        // long or short band number
  int16_t window;      // -1 for long bands
  int16_t firstLine;   // short bands: first line within the window
  int16_t limitIndex;  // entry of the intensity limits
  float gain;
};

struct Layout {
  Span spans[8 + 13 * 3];
  int count = 0;
  bool shortPart = false;  // short or mixed
  bool mixed = false;
};

inline bool IsShort(const SideInfo& si, int gr, int ch) {
  return si.window_switching_flag[gr][ch] && si.block_type[gr][ch] == 2;
}

// The bands of one granule and channel with their gains.
void BuildLayout(const DecoderState& state, int gr, int ch, Layout& out) {
  const SideInfo& si = state.sideInfo;
  const int sgr = state.header.id == 1 ? gr : 0;
  const int32_t* sfl = state.scalefacLong[sgr][ch];
  const int32_t(*sfs)[3] = state.scalefacShort[sgr][ch];
  const int shift = si.scalefac_scale[gr][ch] + 1;
  const int global = si.global_gain[gr][ch] - 210;
  const int16_t* longEnds = state.longBandRow;
  const int16_t* shortEnds = state.shortBandRow;
  out.count = 0;
  out.shortPart = IsShort(si, gr, ch);
  out.mixed = out.shortPart && si.mixed_block_flag[gr][ch];

  auto addLong = [&](int band, int begin, int end) {
    int e = global - (sfl[band] << shift);
    if (si.preflag[gr][ch]) e -= PRETAB[band] << shift;
    out.spans[out.count++] = Span{
        static_cast<int16_t>(begin), static_cast<int16_t>(end), static_cast<int16_t>(band), -1, 0,
        static_cast<int16_t>(band),  LookUpBandGain(e)};
  };

  if (!out.shortPart) {
    int begin = 0;
    for (int b = 0; b < 22; ++b) {
      const int end = longEnds[b] + 1;
      addLong(b, begin, end);
      begin = end;
    }
    return;
  }
  int index = 0;
  int firstShort = 0;
  if (out.mixed) {
    // Lines 0-35 are long bands.
    int begin = 0;
    for (int b = 0; b < 22 && begin < 36; ++b) {
      const int end = std::min(longEnds[b] + 1, 36);
      addLong(b, begin, end);
      begin = end;
    }
    index = 36;
    firstShort = 3;
  }
  for (int b = firstShort; b < 13; ++b) {
    const int first = b == 0 ? 0 : shortEnds[b - 1] + 1;
    const int width = shortEnds[b] + 1 - first;
    for (int w = 0; w < 3; ++w) {
      if (index + width > 576) return;  // only a mixed block at 8 kHz comes near
      const int e = global - 8 * si.subblock_gain[gr][ch][w] - (sfs[b][w] << shift);
      out.spans[out.count++] = Span{static_cast<int16_t>(index),
                                    static_cast<int16_t>(index + width),
                                    static_cast<int16_t>(b),
                                    static_cast<int16_t>(w),
                                    static_cast<int16_t>(first),
                                    static_cast<int16_t>(6 + b),
                                    LookUpBandGain(e)};
      index += width;
    }
  }
}

// Requantizes the values of a channel into xr (decoded order), the bands up to the decoded count,
// zeros after, in one pass over the bands. The lines past the count hold zeros, which requantize
// to +0.0f, the zeros written after them: the band holding the count ends there.
void RequantizeValues(const DecoderState& state, int ch, const Layout& layout, float* xr) {
  const int n = state.decodedLines[ch];
  GainRun runs[8 + 13 * 3];
  runs[0] = GainRun{0, 0, 0.0f};  // the runs are set as far as count says
  int count = 0;
  for (int s = 0; s < layout.count && layout.spans[s].begin < n; ++s) {
    const Span& span = layout.spans[s];
    runs[count++] = GainRun{span.begin, std::min<int32_t>(span.end, n), span.gain};
  }
  RequantizeRuns(state.powerTable, state.quantized[ch], runs, count, xr);
  for (int i = count > 0 ? runs[count - 1].end : 0; i < 576; ++i) xr[i] = 0.0f;
}

// Writes the decoded-order values of a short or mixed block into the subband order: line f of
// window w goes to 18 * (f / 6) + 6 * w + f % 6.
void ReorderShort(const Layout& layout, const float* xr, float* spectrum) {
  std::memset(spectrum, 0, 576 * sizeof(float));
  for (int s = 0; s < layout.count; ++s) {
    const Span& span = layout.spans[s];
    if (span.window < 0) {
      for (int i = span.begin; i < span.end; ++i) spectrum[i] = xr[i];
      continue;
    }
    int f = span.firstLine;
    for (int i = span.begin; i < span.end; ++i, ++f) {
      spectrum[18 * (f / 6) + 6 * span.window + f % 6] = xr[i];
    }
  }
}

// Subbands that can hold non-zero values when the values below decoded index n may be non-zero.
int SubbandsFor(const DecoderState& state, const Layout& layout, int n) {
  if (!layout.shortPart) return std::max(1, (n - 1) / 18 + 1);
  int lastLine = layout.mixed ? 35 : 0;
  for (int s = 0; s < layout.count && layout.spans[s].begin < n; ++s) {
    const Span& span = layout.spans[s];
    if (span.window >= 0)
      lastLine = std::max(lastLine, 18 * (state.shortBandRow[span.band] / 6) + 17);
  }
  return std::min(32, lastLine / 18 + 1);
}

bool AnyNonZero(const float* xr, int begin, int end) {
  for (int i = begin; i < end; ++i) {
    if (xr[i] != 0.0f) return true;
  }
  return false;
}

// The band above the last one with a scale factor: long band 21 or short band 12.
inline bool IsTopBand(const Span& span) {
  return span.window < 0 ? span.band == 21 : span.band == 12;
}

// Marks which spans of the right channel lie in the intensity region.
void FindIntensityRegion(const DecoderState& state, const Layout& layout, const float* right,
                         bool* inRegion) {
  for (int s = 0; s < layout.count; ++s) inRegion[s] = false;
  auto longPartFrom = [&](int endSpan) {
    // The region starts at the band after the one holding the last non-zero value.
    int last = -1;
    for (int s = 0; s < endSpan; ++s) {
      if (AnyNonZero(right, layout.spans[s].begin, layout.spans[s].end)) last = s;
    }
    for (int s = last + 1; s < endSpan; ++s) inRegion[s] = true;
  };
  if (!layout.shortPart) {
    longPartFrom(layout.count);
    return;
  }
  int firstShortSpan = 0;
  while (firstShortSpan < layout.count && layout.spans[firstShortSpan].window < 0) ++firstShortSpan;
  const int lowestBand = layout.mixed ? 3 : 0;
  int start[3] = {lowestBand, lowestBand, lowestBand};
  for (int s = firstShortSpan; s < layout.count; ++s) {
    const Span& span = layout.spans[s];
    if (AnyNonZero(right, span.begin, span.end)) start[span.window] = span.band + 1;
  }
  if (state.header.id == 1) {
    const int widest = std::max(start[0], std::max(start[1], start[2]));
    start[0] = start[1] = start[2] = widest;
  }
  for (int s = firstShortSpan; s < layout.count; ++s) {
    inRegion[s] = layout.spans[s].band >= start[layout.spans[s].window];
  }
  // A mixed block with nothing above band 3 in any window: the region reaches into the long part
  // and starts after its last non-zero value, as the standard reads it.
  if (layout.mixed && start[0] == 3 && start[1] == 3 && start[2] == 3) longPartFrom(firstShortSpan);
}

// Middle/side and intensity stereo in decoded order on xr[0] and xr[1], band by band of the right
// channel's layout.
void JointStereo(DecoderState& state, int gr, const Layout& rightLayout, float* left, float* right,
                 int n) {
  const int ext = state.header.modeExtension;
  const bool ms = (ext & 2) != 0;
  const bool intensity = (ext & 1) != 0;
  bool inRegion[8 + 13 * 3];
  if (intensity) {
    FindIntensityRegion(state, rightLayout, right, inRegion);
  } else {
    for (int s = 0; s < rightLayout.count; ++s) inRegion[s] = false;
  }
  const bool mpeg1 = state.header.id == 1;
  const int sgr = mpeg1 ? gr : 0;
  const int32_t* sfl = state.scalefacLong[sgr][1];
  const int32_t(*sfs)[3] = state.scalefacShort[sgr][1];
  const float* io = INTENSITY_FACTORS.values[state.intensityLimits[21] & 1];

  for (int s = 0; s < rightLayout.count; ++s) {
    const Span& span = rightLayout.spans[s];
    if (span.begin >= n) break;
    // Past n both channels hold +0.0f, which both forms keep.
    const int end = std::min<int>(span.end, n);
    bool useIntensity = inRegion[s];
    int isPos = 0;
    if (useIntensity) {
      // At the lower sampling frequencies the top band (long 21, short 12), which carries no
      // scale factor, takes the position and the limit of the band below it when that band is
      // intensity-coded too; a region that starts at the top band has position 0 there.
      int from = s;
      if (!mpeg1 && IsTopBand(span)) {
        const int below = span.window < 0 ? s - 1 : s - 3;  // the same window one band down
        if (below >= 0 && inRegion[below] && rightLayout.spans[below].window == span.window)
          from = below;
      }
      const Span& source = rightLayout.spans[from];
      if (IsTopBand(source)) {
        isPos = 0;
        useIntensity = true;  // no scale factor, so no illegal position
      } else {
        isPos = source.window < 0 ? sfl[source.band] : sfs[source.band][source.window];
        if (mpeg1) {
          useIntensity = isPos < 7;  // 7 is illegal; larger values have no ratio either
        } else {
          useIntensity = isPos != state.intensityLimits[source.limitIndex];
        }
      }
    }
    if (useIntensity) {
      float kl;
      float kr;
      if (mpeg1) {
        kr = INTENSITY_RATIO[isPos];
        kl = 1.0f - kr;
      } else if (isPos == 0) {
        kl = kr = 1.0f;
      } else if (isPos & 1) {
        kl = io[(isPos + 1) >> 1];
        kr = 1.0f;
      } else {
        kl = 1.0f;
        kr = io[isPos >> 1];
      }
      ShareIntensity(left, right, span.begin, end, kl, kr);
    } else if (ms) {
      MiddleSideToLeftRight(left, right, span.begin, end);
    }
  }
}

// Decodes both channels of a two-channel granule into spectrum[0] and spectrum[1].
void DecodeStereoPair(DecoderState& state, int gr, bool joint) {
  Layout layouts[2];
  alignas(32) float shortValues[2][576];
  float* xr[2];
  for (int ch = 0; ch < 2; ++ch) {
    BuildLayout(state, gr, ch, layouts[ch]);
    xr[ch] = layouts[ch].shortPart ? shortValues[ch] : state.spectrum[ch];
    RequantizeValues(state, ch, layouts[ch], xr[ch]);
  }
  const int n = std::max(state.decodedLines[0], state.decodedLines[1]);
  if (joint) JointStereo(state, gr, layouts[1], xr[0], xr[1], n);
  int subbands = 0;
  for (int ch = 0; ch < 2; ++ch) {
    if (layouts[ch].shortPart) ReorderShort(layouts[ch], xr[ch], state.spectrum[ch]);
    subbands = std::max(subbands, SubbandsFor(state, layouts[ch], n));
  }
  state.subbandCount[0] = state.subbandCount[1] = subbands;
}

}  // namespace

void ProcessChannel(DecoderState& state, int gr, int ch) {
  Layout layout;
  BuildLayout(state, gr, ch, layout);
  if (layout.shortPart) {
    alignas(32) float values[576];
    RequantizeValues(state, ch, layout, values);
    ReorderShort(layout, values, state.spectrum[ch]);
  } else {
    RequantizeValues(state, ch, layout, state.spectrum[ch]);
  }
  // Subbands past the decoded lines hold zeros: their transform would only pass the overlap on.
  state.subbandCount[ch] = SubbandsFor(state, layout, state.decodedLines[ch]);
}

void ProcessJointStereo(DecoderState& state, int gr) {
  DecodeStereoPair(state, gr, true);
}

bool ProcessDownmix(DecoderState& state, int gr) {
  // Middle/side and intensity follow modeExtension whatever the mode.
  DecodeStereoPair(state, gr, state.header.modeExtension != 0);
  const SideInfo& si = state.sideInfo;
  auto kind = [&](int ch) {
    if (!si.window_switching_flag[gr][ch]) return 0;
    return si.block_type[gr][ch] * 2 + (si.mixed_block_flag[gr][ch] ? 1 : 0) + 1;
  };
  // Spectra of different block kinds are ordered and windowed differently: they are mixed only
  // after their transforms.
  if (kind(0) != kind(1)) return false;
  float* mono = state.spectrum[0];
  const float* other = state.spectrum[1];
  const int lines = 18 * state.subbandCount[0];
  for (int i = 0; i < lines; ++i) mono[i] = (mono[i] + other[i]) * 0.5f;
  for (int i = lines; i < 576; ++i) mono[i] = 0.0f;
  return true;
}

namespace {

// The eight butterflies of a boundary side by side: lane i pairs b[-1 - i] (up) with b[i]
// (down), each new value the same two products and one sum as written out singly. WIDE is the
// AVX2 form, the eight lanes in one register; the plain x86-64 form keeps them in two halves, so
// that reversing the eight values below a boundary swaps the halves and reverses each.
template <bool WIDE>
__attribute__((always_inline)) inline void ReduceAliasingBody(DecoderState& state, int gr, int ch) {
  const SideInfo& si = state.sideInfo;
  int boundaries = 31;
  if (IsShort(si, gr, ch)) {
    if (!si.mixed_block_flag[gr][ch]) return;
    boundaries = 1;  // between the two long subbands of a mixed block
  }
  float* x = state.spectrum[ch];
  if constexpr (WIDE) {
    typedef float V8 __attribute__((vector_size(32)));
    V8 cs, ca;
    std::memcpy(&cs, ALIAS_CS, sizeof cs);
    std::memcpy(&ca, ALIAS_CA, sizeof ca);
    for (int sb = 1; sb <= boundaries; ++sb) {
      float* b = x + 18 * sb;
      V8 down, below;
      std::memcpy(&down, b, sizeof down);
      std::memcpy(&below, b - 8, sizeof below);
      const V8 up = __builtin_shufflevector(below, below, 7, 6, 5, 4, 3, 2, 1, 0);
      const V8 newUp = up * cs - down * ca;
      const V8 newDown = down * cs + up * ca;
      below = __builtin_shufflevector(newUp, newUp, 7, 6, 5, 4, 3, 2, 1, 0);
      std::memcpy(b - 8, &below, sizeof below);
      std::memcpy(b, &newDown, sizeof newDown);
    }
  } else {
    typedef float V4 __attribute__((vector_size(16)));
    auto load = [](const float* p) {
      V4 v;
      std::memcpy(&v, p, sizeof v);
      return v;
    };
    auto reverse = [](V4 v) { return __builtin_shufflevector(v, v, 3, 2, 1, 0); };
    const V4 cs0 = load(ALIAS_CS), cs1 = load(ALIAS_CS + 4);
    const V4 ca0 = load(ALIAS_CA), ca1 = load(ALIAS_CA + 4);
    for (int sb = 1; sb <= boundaries; ++sb) {
      float* b = x + 18 * sb;
      const V4 down0 = load(b), down1 = load(b + 4);
      const V4 up0 = reverse(load(b - 4)), up1 = reverse(load(b - 8));
      const V4 newUp0 = up0 * cs0 - down0 * ca0;
      const V4 newUp1 = up1 * cs1 - down1 * ca1;
      const V4 newDown0 = down0 * cs0 + up0 * ca0;
      const V4 newDown1 = down1 * cs1 + up1 * ca1;
      const V4 below0 = reverse(newUp1), below1 = reverse(newUp0);
      std::memcpy(b - 8, &below0, sizeof below0);
      std::memcpy(b - 4, &below1, sizeof below1);
      std::memcpy(b, &newDown0, sizeof newDown0);
      std::memcpy(b + 4, &newDown1, sizeof newDown1);
    }
  }
}

#ifdef PLOVEX_AVX2_FORMS
__attribute__((target("avx2"))) void ReduceAliasingAvx2(DecoderState& state, int gr, int ch) {
  ReduceAliasingBody<true>(state, gr, ch);
}
#endif

}  // namespace

// The AVX2 form on AVX2 machines, the plain one elsewhere.
void ReduceAliasing(DecoderState& state, int gr, int ch) {
#ifdef PLOVEX_AVX2_FORMS
  if (CPU_HAS_AVX2) return ReduceAliasingAvx2(state, gr, ch);
#endif
  ReduceAliasingBody<false>(state, gr, ch);
}

}  // namespace plovex
