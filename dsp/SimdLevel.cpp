#include "SimdLevel.h"

#include <cstdlib>
#include <cstring>

namespace simd
{
Level detectedLevel() noexcept
{
#if QUAVEL_HAS_AVX2_KERNELS
    // The compiler's run-time check also asks the operating system whether it saves the wide
    // registers (XGETBV), so a kernel that has AVX disabled reads as baseline.
    static const bool hasAvx2 = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    }();
    return hasAvx2 ? Level::avx2 : Level::sse2;
#else
    return Level::sse2;
#endif
}

Level chosenLevel() noexcept
{
    const char* forced = std::getenv ("QUAVEL_SIMD");

    if (forced != nullptr && std::strcmp (forced, "sse2") == 0)
        return Level::sse2;

    return detectedLevel();
}

const char* getName (Level level) noexcept
{
    return level == Level::avx2 ? "AVX2" : "SSE2";
}
} // namespace simd
