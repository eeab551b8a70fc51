#pragma once
// TESS_SAMPLE_LOOP before a function over every sample of a picture compiles it twice
// where the system can choose at load time, for AVX2 and for the baseline. Both run
// the same operations in the same order (no fused multiply-add, which AVX2 alone does
// not bring, and the project builds with -ffp-contract=off), so they give the same
// bytes. GCC only: clang, which the fuzzing build uses, does not yet clone function
// templates.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(__clang__)
#define TESS_SAMPLE_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define TESS_SAMPLE_LOOP
#endif
