#include "app/RotationFilter.h"

#include <cmath>
#include <gtest/gtest.h>

namespace Mox {
namespace {

// Expected values are the single-precision results, each operation rounded to float,
// worked out apart from the engine.
TEST(RotationFilter, FollowsTheShortWayInSinglePrecision)
{
    struct Case
    {
        float raw;
        float filtered;
        float expected;
    };
    const Case cases[] = {
        {1.0f, 0.0f, 0.200000003f},
        {0.1f, 0.3f, 0.26000002f},
        {0.5f, 0.5f, 0.5f},
        // Exactly half a turn apart is not yet the long way.
        {3.1415927f, 0.0f, 0.628318548f},
        {-3.1415927f, 0.0f, -0.628318548f},
        // Just over half a turn: the raw angle is taken a turn down or up.
        {3.1415927f, -0.0001f, -0.628398538f},
        {-3.1415927f, 0.0001f, 0.628398538f},
        {-3.0f, 3.0f, 3.05663729f},
        {3.0f, -3.0f, -3.05663729f},
        {4.5f, -3.0f, -2.7566371f},
        // Beyond a full turn it is brought back by one.
        {6.5f, 6.5f, 0.216814995f},
        {-6.5f, -6.5f, -0.216814995f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "raw " << c.raw << ", filtered " << c.filtered);
        EXPECT_EQ(FilterDeviceRotation(c.raw, c.filtered), c.expected);
    }
}

TEST(RotationFilter, NeverSwingsThroughZeroAcrossTheSeam)
{
    // Raw -3 and filtered 3 are 0.28 apart across the half-turn seam; the filter
    // closes in from above and settles on -3 plus a turn.
    float filtered = 3.0f;
    for (int frame = 0; frame < 200; ++frame)
    {
        filtered = FilterDeviceRotation(-3.0f, filtered);
        ASSERT_GT(filtered, 3.0f) << "frame " << frame;
    }
    EXPECT_NEAR(filtered, -3.0f + 6.2831855f, 1e-5f);
}

} // namespace
} // namespace Mox
