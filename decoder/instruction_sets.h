// Run-time choice of instruction set for the decoder's hot loops.
#pragma once

// A hot loop with an AVX2 form has two bodies: the plain x86-64 one and one built with
// __attribute__((target("avx2"))), called instead when CPU_HAS_AVX2 is set. Both must compute each
// value with the same operations in the same order (fused multiply-adds are off for the decoder),
// so both give the same samples. Sanitizer builds, other compilers or targets and builds
// configured with -DPLOVEX_DECODER_CLONES=OFF (which defines PLOVEX_NO_DECODER_CLONES) get the
// plain body alone: PLOVEX_AVX2_FORMS is then left undefined, and so are the AVX2 bodies.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && \
    !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && \
    !defined(PLOVEX_NO_DECODER_CLONES)
#define PLOVEX_AVX2_FORMS 1
#endif

// A loop that gains from sixteen lanes also has an AVX-512 body (foundation, VL, DQ and BW), called
// instead of the AVX2 one when CPU_HAS_AVX512 is set, with the same operations in the same order
// again. Builds with -DPLOVEX_NO_AVX512_FORMS leave it out, so that the AVX2 bodies can be compared
// with it on a machine that has both.
#if defined(PLOVEX_AVX2_FORMS) && !defined(PLOVEX_NO_AVX512_FORMS)
#define PLOVEX_AVX512_FORMS 1
#endif

#ifdef PLOVEX_AVX2_FORMS
namespace plovex {
// True on AVX2 machines, read once when the program loads (false for code that runs before, which
// then takes the plain form): the choice for hand-written pairs of plain and AVX2 bodies.
inline const bool CPU_HAS_AVX2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
// True on AVX2 machines that also have BMI2 (every one so far), for bodies built with
// __attribute__((target("avx2,bmi2"))): the bit readers, whose shifts then take any register for
// the count.
inline const bool CPU_HAS_AVX2_BMI2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("bmi2") != 0;
}();
#ifdef PLOVEX_AVX512_FORMS
// True on machines with the AVX-512 subsets the sixteen-lane bodies use, read as CPU_HAS_AVX2 is.
inline const bool CPU_HAS_AVX512 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512vl") != 0 &&
         __builtin_cpu_supports("avx512dq") != 0 && __builtin_cpu_supports("avx512bw") != 0;
}();
#endif
}  // namespace plovex
#endif
