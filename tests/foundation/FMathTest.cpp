#include "foundation/FMath.h"
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

using namespace Mox;

namespace {

float FloatFromBits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

TEST(FInvSqrt, GivesTheApproximationNotTheExactValue)
{
    struct Case
    {
        float x;
        float expected;
    };
    const Case cases[] = {
        {1.0f, 0.9983081f},
        {4.0f, 0.49915406f},
        // Zero takes the magic constant unchanged: large but finite.
        {0.0f, 1.5f * FloatFromBits(0x5f375a86u)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "x = " << c.x);
        EXPECT_EQ(FInvSqrt(c.x), c.expected);
    }
    EXPECT_TRUE(std::isfinite(FInvSqrt(0.0f)));
    EXPECT_NEAR(FInvSqrt(0.0f), 1.98e19f, 0.01e19f);
}

TEST(FInvSqrt, StaysWithinTwoTenthsOfAPercent)
{
    for (float x = 1e-30f; x < 1e30f; x *= 7.3f)
    {
        SCOPED_TRACE(testing::Message() << "x = " << x);
        const double exact = 1.0 / std::sqrt(double(x));
        const double approx = FInvSqrt(x);
        // One Newton step from any guess lands at or below the true value.
        EXPECT_LE(approx, exact * (1.0 + 1e-6));
        EXPECT_NEAR(approx / exact, 1.0, 0.002);
    }
}

TEST(FInvSqrt, NegativeInputsWrapWithoutOverflow)
{
    // -0 is the bit pattern 0x80000000: the guess subtracts −2^30 and wraps to
    // 0x9f375a86; the Newton step then scales it by exactly 1.5.
    EXPECT_EQ(FInvSqrt(-0.0f), 1.5f * FloatFromBits(0x9f375a86u));
    // Meaningless, but computed without undefined behaviour.
    EXPECT_FALSE(std::isinf(FInvSqrt(-1e-20f)));
}

TEST(FSinFCos, QuarterTurnKeepsTheFloatRoundingOfPi)
{
    const float quarterTurn = 1.5707964f;
    EXPECT_EQ(FSin(quarterTurn), 1.0f);
    EXPECT_EQ(FCos(quarterTurn), -4.371139e-8f);
    EXPECT_EQ(FSin(0.0f), 0.0f);
    EXPECT_EQ(FCos(0.0f), 1.0f);
}
