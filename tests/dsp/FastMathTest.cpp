/*
 * Tests the fast tanh and erf approximations. Every vector kernel the running processor supports,
 * SSE2 always and AVX2 only when detected, is measured against std::tanh and std::erf in double
 * precision. The in-place forms called without a level must equal the scalar functions bit for
 * bit. Each kernel's in-place form must stay within 5e-7 of the scalar one at block lengths that
 * leave different tails after the vector body.
 */
#include "FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// The largest absolute error, and the largest relative error over values whose reference exceeds
// 1e-30 in magnitude.
struct Accuracy
{
    double maxAbsolute = 0.0;
    double maxRelative = 0.0;
};

/** Compares f's block form (vector body and scalar tail) with a double-precision reference. */
template <typename Block, typename Reference>
Accuracy measure (Block block, Reference reference)
{
    std::vector<float> x;
    // About 32,800 grid points across ±12, where both functions have long since reached ±1 in
    // float. A few tiny, zero and huge inputs are added to test the extremes.
    for (double v = -12.0; v <= 12.0; v += 0.000731)
        x.push_back ((float) v);
    for (float tiny : {1.0e-30f, -1.0e-20f, 1.0e-8f, -3.0e-5f, 0.0f, 1.0e3f, -1.0e30f})
        x.push_back (tiny);

    auto y = x;
    block (y.data(), (int) y.size());

    Accuracy a;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double expected = reference ((double) x[i]);
        const double error = std::abs ((double) y[i] - expected);
        a.maxAbsolute = std::max (a.maxAbsolute, error);
        // At an input of 0 the reference is exactly 0, where a relative error has no meaning.
        if (std::abs (expected) > 1.0e-30)
            a.maxRelative = std::max (a.maxRelative, error / std::abs (expected));
    }
    return a;
}

struct Kernel
{
    const char* name;
    simd::Level level;
};

// Every vector level, the AVX2 one only where this processor runs it.
std::vector<Kernel> kernelsOnThisMachine()
{
    std::vector<Kernel> kernels{{"SSE2", simd::Level::sse2}};
    if (simd::detectedLevel() == simd::Level::avx2)
        kernels.push_back ({"AVX2", simd::Level::avx2});
    return kernels;
}

TEST (FastMath, TanhIsWithinAFewUlpsOfTheLibraryEverywhereOnEveryKernel)
{
    for (const auto& kernel : kernelsOnThisMachine())
    {
        SCOPED_TRACE (kernel.name);
        const auto a = measure ([&] (float* x, int n)
                                { FastMath::tanhInPlace (x, n, kernel.level); },
                                [] (double v)
                                { return std::tanh (v); });
        // Just below 1 a float ulp is about 6e-8, so 2.5e-7 allows roughly four ulps.
        EXPECT_LT (a.maxAbsolute, 2.5e-7);
        EXPECT_LT (a.maxRelative, 5.0e-7);
    }
}

TEST (FastMath, ErfIsWithinAFewUlpsOfTheLibraryEverywhereOnEveryKernel)
{
    for (const auto& kernel : kernelsOnThisMachine())
    {
        SCOPED_TRACE (kernel.name);
        const auto a = measure ([&] (float* x, int n)
                                { FastMath::erfInPlace (x, n, kernel.level); },
                                [] (double v)
                                { return std::erf (v); });
        EXPECT_LT (a.maxAbsolute, 2.5e-7);
        EXPECT_LT (a.maxRelative, 5.0e-7);
    }
}

} // namespace

// Without a level argument the in-place form must round exactly like the scalar one, not just come
// close.
TEST (FastMath, VectorAndScalarFormsAgreeExactly)
{
    std::vector<float> x;
    // The float step accumulates rounding, giving about 970 unevenly spaced values.
    for (float v = -6.0f; v <= 6.0f; v += 0.01237f)
        x.push_back (v);

    auto t = x, e = x;
    FastMath::tanhInPlace (t.data(), (int) t.size());
    FastMath::erfInPlace (e.data(), (int) e.size());

    for (size_t i = 0; i < x.size(); ++i)
    {
        ASSERT_EQ (t[i], FastMath::tanh (x[i])) << x[i];
        ASSERT_EQ (e[i], FastMath::erf (x[i])) << x[i];
    }
}

TEST (FastMath, InPlaceFormsMatchTheScalarOnesAtEveryBlockLengthOnEveryKernel)
{
    struct Function
    {
        const char* name;
        void (*inPlace) (float*, int, simd::Level) noexcept;
        float (*scalar) (float) noexcept;
    };

    const Function functions[] = {
        {"tanh", FastMath::tanhInPlace, FastMath::tanh},
        {"erf", FastMath::erfInPlace, FastMath::erf},
    };

    for (const auto& kernel : kernelsOnThisMachine())
    {
        for (const auto& function : functions)
        {
            // Lengths 7 and 129 end a few values past a multiple of the vector width and length 1
            // is a tail alone, so the vector body and the scalar tail are each exercised.
            for (const int length : {1, 7, 128, 129, 256, 1000})
            {
                SCOPED_TRACE (std::string (kernel.name) + " " + function.name + ", " + std::to_string (length) + " values");
                std::vector<float> x ((size_t) length);
                for (int i = 0; i < length; ++i)
                    x[(size_t) i] = 7.0f * std::sin (0.37f * (float) i + 0.1f) * std::cos (0.011f * (float) i);

                auto y = x;
                function.inPlace (y.data(), length, kernel.level);

                // Both forms are within 2.5e-7 of the library; a wrong term or lane is far off.
                for (size_t i = 0; i < x.size(); ++i)
                    ASSERT_NEAR (y[i], function.scalar (x[i]), 5.0e-7f) << "value " << i << " = " << x[i];
            }
        }
    }
}
