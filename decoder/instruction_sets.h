// Run-time choice of instruction set for the decoder's hot loops.
#pragma once

// A function marked PLOVEX_CLONES is built once for plain x86-64 and once for AVX2 machines, and
// the build to use is chosen when the program loads. Every build must compute each value with the
// same operations in the same order (fused multiply-adds are off for the decoder), so both give
// the same samples. Sanitizer builds and other compilers or targets get the plain build alone.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && \
    !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define PLOVEX_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PLOVEX_CLONES
#endif
