#include "FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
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
        if (std::abs (expected) > 1.0e-30)
            a.maxRelative = std::max (a.maxRelative, error / std::abs (expected));
    }
    return a;
}
} // namespace

TEST (FastMath, TanhIsWithinAFewUlpsOfTheLibraryEverywhere)
{
    const auto a = measure (FastMath::tanhInPlace, [] (double v)
                            { return std::tanh (v); });
    EXPECT_LT (a.maxAbsolute, 2.5e-7);
    EXPECT_LT (a.maxRelative, 5.0e-7);
}

TEST (FastMath, ErfIsWithinAFewUlpsOfTheLibraryEverywhere)
{
    const auto a = measure (FastMath::erfInPlace, [] (double v)
                            { return std::erf (v); });
    EXPECT_LT (a.maxAbsolute, 2.5e-7);
    EXPECT_LT (a.maxRelative, 5.0e-7);
}

TEST (FastMath, VectorAndScalarFormsAgreeExactly)
{
    std::vector<float> x;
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
