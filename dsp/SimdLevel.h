#pragma once

/**
    Which vector instructions the hot loops may use, chosen once per processor from what the CPU
    reports. Every path computes the same results within float rounding; the baseline (SSE2 on
    x86-64, plain C++ elsewhere) runs on any processor the plug-in loads on.

    Kernels for the wider level are written in ordinary translation units as functions marked
    QUAVEL_TARGET_AVX2, so that nothing inlined from shared headers is ever built for AVX2 alone:
    an inline function instantiated in a file compiled with -mavx2 could be picked by the linker
    for every caller and crash an older processor.
*/
namespace simd
{
enum class Level
{
    sse2,
    avx2
};

/** The widest level this processor and its operating system support: AVX2 needs FMA as well. Any thread. */
Level detectedLevel() noexcept;

/**
    detectedLevel(), unless the environment variable QUAVEL_SIMD reads "sse2", which keeps the
    baseline (a diagnostic switch, and how the tests run the baseline on any machine). Reads the
    environment on every call: call it where the processor is built, not on the audio thread.
*/
Level chosenLevel() noexcept;

/** "SSE2" or "AVX2". */
const char* getName (Level level) noexcept;
} // namespace simd

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define QUAVEL_HAS_AVX2_KERNELS 1
#define QUAVEL_TARGET_AVX2 __attribute__ ((target ("avx2,fma")))
#else
#define QUAVEL_HAS_AVX2_KERNELS 0
#define QUAVEL_TARGET_AVX2
#endif
