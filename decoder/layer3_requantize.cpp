#include "decoder/layer3_requantize.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "decoder/instruction_sets.h"

#ifdef PLOVEX_AVX2_FORMS
#include <immintrin.h>
#define PLOVEX_REQUANTIZE_AVX2 1
#endif

namespace plovex {

void InitPowerTable(DecoderState& state) {
  // The exponent is the single-precision value of 4/3, the power taken in double precision.
  const double exponent = static_cast<double>(4.0f / 3.0f);
  for (int k = 0; k < POWER_TABLE_SIZE; ++k) {
    state.powerTable[k] = static_cast<float>(std::pow(static_cast<double>(k), exponent));
  }
}

namespace {

inline void RequantizeLinesPlain(const float* power, const int32_t* q, float gain, float* xr,
                                 int begin, int end) {
  for (int i = begin; i < end; ++i) {
    const int32_t v = q[i];
    const int32_t s = v >> 31;
    const float m = power[(v ^ s) - s] * gain;
    // The sign goes straight into the float's sign bit: no branch on random signs.
    xr[i] =
        std::bit_cast<float>(std::bit_cast<uint32_t>(m) ^ (static_cast<uint32_t>(v) & 0x80000000u));
  }
}

typedef float Lines4 __attribute__((vector_size(16)));
typedef int32_t Lines4i __attribute__((vector_size(16)));

// The decoder's form on machines without AVX2, where no instruction looks a table up lane by
// lane: four lines at a time, the magnitudes and signs taken in vector registers and the powers
// loaded one by one through a small buffer, the products and signs again four at a time. A run's
// last four lines may reach into the next run, which writes them again with its own gain.
void RequantizeRunsFour(const float* power, const int32_t* q, const GainRun* runs, int count,
                        float* xr) {
  const Lines4i signBit = Lines4i{} + static_cast<int32_t>(0x80000000u);
  for (int r = 0; r < count; ++r) {
    const float gain = runs[r].gain;
    const Lines4 g = {gain, gain, gain, gain};
    const int end = runs[r].end;
    int i = runs[r].begin;
    for (; i < end && i <= 576 - 4; i += 4) {
      Lines4i v;
      std::memcpy(&v, q + i, sizeof v);
      const Lines4i s = v >> 31;
      alignas(16) int32_t a[4];
      const Lines4i magnitude = (v ^ s) - s;
      std::memcpy(a, &magnitude, sizeof a);
      const Lines4 p = {power[a[0]], power[a[1]], power[a[2]], power[a[3]]};
      const Lines4i m = std::bit_cast<Lines4i>(p * g) ^ (v & signBit);
      std::memcpy(xr + i, &m, sizeof m);
    }
    RequantizeLinesPlain(power, q, gain, xr, i, end);
  }
}

}  // namespace

void RequantizeRunsPlain(const float* power, const int32_t* q, const GainRun* runs, int count,
                         float* xr) {
  for (int r = 0; r < count; ++r) {
    RequantizeLinesPlain(power, q, runs[r].gain, xr, runs[r].begin, runs[r].end);
  }
}

#ifdef PLOVEX_REQUANTIZE_AVX2
// Built for AVX2 machines and chosen when the program loads. Eight lines whose magnitudes are all
// below 16 find their powers by two in-register table lookups; others go the plain way. Either
// way each line is the same product with the same sign. A band's last eight lines may reach into
// the next band: the next band writes those lines again with its own gain.
namespace {

__attribute__((target("avx2"))) void RequantizeRunsAvx2(const float* power, const int32_t* q,
                                                        const GainRun* runs, int count, float* xr) {
  const __m256 low = _mm256_loadu_ps(power);
  const __m256 high = _mm256_loadu_ps(power + 8);
  const __m256i signBit = _mm256_set1_epi32(static_cast<int>(0x80000000u));
  const __m256i fifteen = _mm256_set1_epi32(15);
  const __m256i eight = _mm256_set1_epi32(8);
  for (int r = 0; r < count; ++r) {
    const float gain = runs[r].gain;
    const int end = runs[r].end;
    const __m256 g = _mm256_set1_ps(gain);
    int i = runs[r].begin;
    for (; i < end && i <= 576 - 8; i += 8) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + i));
      const __m256i a = _mm256_abs_epi32(v);
      const __m256i large = _mm256_cmpgt_epi32(a, fifteen);
      if (!_mm256_testz_si256(large, large)) {
        RequantizeLinesPlain(power, q, gain, xr, i, i + 8);
        continue;
      }
      const __m256 fromLow = _mm256_permutevar8x32_ps(low, a);
      const __m256 fromHigh = _mm256_permutevar8x32_ps(high, a);
      const __m256 isLow = _mm256_castsi256_ps(_mm256_cmpgt_epi32(eight, a));
      const __m256 p = _mm256_blendv_ps(fromHigh, fromLow, isLow);
      const __m256 m = _mm256_mul_ps(p, g);
      const __m256 sign = _mm256_castsi256_ps(_mm256_and_si256(v, signBit));
      _mm256_storeu_ps(xr + i, _mm256_xor_ps(m, sign));
    }
    RequantizeLinesPlain(power, q, gain, xr, i, end);
  }
}

#ifdef PLOVEX_AVX512_FORMS
// Built for AVX-512 machines and chosen when the program loads: sixteen lines at a time, and
// magnitudes below 32 find their powers in one two-register permutation of the table's first 32
// entries (fewer rows go the plain way than below 16). A run's last sixteen lines may reach into
// the next run, which writes them again with its own gain.
__attribute__((target("avx2,avx512f,avx512vl,avx512dq,avx512bw"))) void RequantizeRunsAvx512(
    const float* power, const int32_t* q, const GainRun* runs, int count, float* xr) {
  const __m512 low = _mm512_loadu_ps(power);
  const __m512 high = _mm512_loadu_ps(power + 16);
  const __m512i signBit = _mm512_set1_epi32(static_cast<int>(0x80000000u));
  const __m512i thirtyOne = _mm512_set1_epi32(31);
  for (int r = 0; r < count; ++r) {
    const float gain = runs[r].gain;
    const int end = runs[r].end;
    const __m512 g = _mm512_set1_ps(gain);
    int i = runs[r].begin;
    for (; i < end && i <= 576 - 16; i += 16) {
      const __m512i v = _mm512_loadu_si512(q + i);
      const __m512i a = _mm512_abs_epi32(v);
      if (_mm512_cmpgt_epi32_mask(a, thirtyOne) != 0) {
        RequantizeLinesPlain(power, q, gain, xr, i, i + 16);
        continue;
      }
      const __m512 m = _mm512_mul_ps(_mm512_permutex2var_ps(low, a, high), g);
      const __m512 sign = _mm512_castsi512_ps(_mm512_and_si512(v, signBit));
      _mm512_storeu_ps(xr + i, _mm512_xor_ps(m, sign));
    }
    RequantizeLinesPlain(power, q, gain, xr, i, end);
  }
}
#endif

}  // namespace
#endif

void RequantizeRuns(const float* power, const int32_t* q, const GainRun* runs, int count,
                    float* xr) {
#ifdef PLOVEX_AVX512_FORMS
  if (CPU_HAS_AVX512) return RequantizeRunsAvx512(power, q, runs, count, xr);
#endif
#ifdef PLOVEX_REQUANTIZE_AVX2
  if (CPU_HAS_AVX2) return RequantizeRunsAvx2(power, q, runs, count, xr);
#endif
  RequantizeRunsFour(power, q, runs, count, xr);
}

}  // namespace plovex
