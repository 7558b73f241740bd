#include "app/DeviceMotion.h"
#include "app/RotationFilter.h"
#include "foundation/FMath.h"
#include "render/gl/GLRenderManager.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

// Nothing here draws, so the render manager needs no GL context.
namespace Mox {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(DeviceMotion, ChoosesAnOrientationFromTheTilt)
{
    struct Case
    {
        double x, y, z;
        int expected;
    };
    const Case cases[] = {
        {0.9, 0.2, -0.1, 2},
        {0.2, -0.9, 0.1, 1},
        {-0.5, 0.5, 0, 4}, // a tie goes to y
        {0.5, 0.5, 0, 4},
        {0.5, -0.5, 0, 1},
        {-0.5, -0.5, 0, 1},
        {-0.9, 0.2, 0, 8},
        {-0.9, -0.2, 0, 8},
        {0.3, 0.1, -0.95, 0}, // nearly flat
        {0.3, 0.1, 0.95, 0},
        // The limit is the float 0.8 compared in double: 0.8 itself and the float
        // are upright enough, the next float above is flat.
        {0.9, 0.2, 0.8, 2},
        {0.9, 0.2, double(0.8f), 2},
        {0.9, 0.2, -double(0.8f), 2},
        {0.9, 0.2, double(std::nextafter(0.8f, 1.0f)), 0},
    };
    for (const Case& c : cases)
    {
        for (int orientation : {1, 2, 4, 8, 3})
        {
            SCOPED_TRACE(testing::Message()
                         << "(" << c.x << ", " << c.y << ", " << c.z << ") in " << orientation);
            EXPECT_EQ(ChooseFromAccelerometer(c.x, c.y, c.z, orientation).orientation, c.expected);
        }
    }
}

TEST(DeviceMotion, RotationIsMeasuredAgainstTheCurrentOrientation)
{
    struct Case
    {
        int orientation;
        double x, y, z;
        bool hasRotation;
        float expected;
    };
    const Case cases[] = {
        {1, 0, -1, 0, true, -kHalfPi},
        {1, 1, 0, 0, true, -0.0f},
        {2, 0, -1, 0, true, -kHalfPi},
        {2, 0.6, 0.8, 0, true, std::asin(0.8f)},
        {4, -1, 0, 0, true, kPi},
        {8, 0, 1, 0, true, kPi - kHalfPi},
        {3, 0, -1, 0, false, 0},
        // Readings so small that rounding leaves the normalised component beyond 1:
        // clamped, they give the angle of a unit reading instead of no number.
        {1, 4.2e-23, 0, 0, true, -0.0f},
        {4, -4.2e-23, 0, 0, true, kPi},
        {2, 0, 4.2e-23, 0, true, kHalfPi},
        {8, 0, -4.2e-23, 0, true, kPi + kHalfPi},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "(" << c.x << ", " << c.y << ", " << c.z << ") in " << c.orientation);
        const AccelerometerChoice choice = ChooseFromAccelerometer(c.x, c.y, c.z, c.orientation);
        EXPECT_TRUE(choice.usable);
        EXPECT_EQ(choice.hasRotation, c.hasRotation);
        if (c.hasRotation)
        {
            EXPECT_FLOAT_EQ(choice.rotation, c.expected);
        }
    }
}

TEST(DeviceMotion, Upright1GivesAnOrientedRotationOfZero)
{
    GLRenderManager rm;
    rm.ForceDeviceOrientation(1);
    DeviceMotion motion;
    motion.OnAccelerometer(rm, 0, -1, 0);
    EXPECT_FLOAT_EQ(rm.GetDeviceRotation(), -kHalfPi);
    EXPECT_FLOAT_EQ(rm.GetOrientedDeviceRotation(), 0);
}

TEST(DeviceMotion, ReadingsWithoutALengthAreDropped)
{
    struct Case
    {
        double x, y, z;
    };
    const Case cases[] = {
        {0, 0, 0},          {kNaN, 0, 0}, {0, kInfinity, 0},
        {0, 0, -kInfinity}, {1e39, 0, 0}, // beyond a float
        {1e-25, 0, 0},                    // its square is below the smallest float
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ", " << c.z << ")");
        EXPECT_FALSE(ChooseFromAccelerometer(c.x, c.y, c.z, 2).usable);

        GLRenderManager rm;
        rm.SetAllowedAutoOrientations(15);
        DeviceMotion motion;
        motion.OnAccelerometer(rm, 0.6, 0.3, 0);
        const float a = motion.a;
        EXPECT_EQ(motion.OnAccelerometer(rm, c.x, c.y, c.z), 0);
        EXPECT_EQ(motion.a, a);
        EXPECT_EQ(rm.GetDeviceRotation(), a);
        EXPECT_EQ(rm.GetDeviceOrientation(), 2);
        // Only the angle and the orientation skip such a reading: the raw vector is stored.
        float vector[3];
        rm.GetAccelerometerVector(vector);
        const float expected[3] = {float(c.x), float(c.y), float(c.z)};
        for (int axis = 0; axis < 3; ++axis)
        {
            SCOPED_TRACE(axis);
            if (std::isnan(expected[axis]))
                EXPECT_TRUE(std::isnan(vector[axis]));
            else
                EXPECT_EQ(vector[axis], expected[axis]);
        }
    }
}

TEST(DeviceMotion, TheFilteredRotationStaysANumber)
{
    GLRenderManager rm;
    DeviceMotion motion;
    float filtered = 0;
    const double readings[][3] = {
        {0.5, 0.5, 0}, {0, 0, 0}, {kNaN, kNaN, kNaN}, {4.2e-23, 4.2e-23, 0}, {0.1, -0.9, 0}};
    for (const auto& reading : readings)
    {
        motion.OnAccelerometer(rm, reading[0], reading[1], reading[2]);
        for (int frame = 0; frame < 2; ++frame)
            filtered = FilterDeviceRotation(motion.a, filtered);
        ASSERT_TRUE(std::isfinite(filtered))
            << reading[0] << ", " << reading[1] << ", " << reading[2];
    }
}

TEST(DeviceMotion, HandsTheReadingToTheEngine)
{
    GLRenderManager rm;
    rm.SetAllowedAutoOrientations(1 | 2);
    DeviceMotion motion;

    motion.OnAccelerometer(rm, 0.2, -0.9, 0.1);
    float vector[3];
    rm.GetAccelerometerVector(vector);
    EXPECT_EQ(vector[0], 0.2f);
    EXPECT_EQ(vector[1], -0.9f);
    EXPECT_EQ(vector[2], 0.1f);
    // Measured in orientation 2, the one it was in when the reading came.
    EXPECT_FLOAT_EQ(rm.GetDeviceRotation(), ChooseFromAccelerometer(0.2, -0.9, 0.1, 2).rotation);
    EXPECT_EQ(motion.a, rm.GetDeviceRotation());
    EXPECT_EQ(rm.GetDeviceOrientation(), 1);

    // A choice outside the allowed set is offered and refused.
    motion.OnAccelerometer(rm, -0.9, 0.2, 0);
    EXPECT_EQ(rm.GetDeviceOrientation(), 1);

    // Lying flat: the vector and the angle still change, the orientation does not.
    motion.OnAccelerometer(rm, 0.9, 0.2, -0.95);
    EXPECT_EQ(rm.GetDeviceOrientation(), 1);
    EXPECT_FLOAT_EQ(motion.a, ChooseFromAccelerometer(0.9, 0.2, -0.95, 1).rotation);

    // No angle in an orientation that is none of the flags; the choice still counts.
    rm.ForceDeviceOrientation(3);
    rm.SetAllowedAutoOrientations(15);
    const float a = motion.a;
    motion.OnAccelerometer(rm, 0.9, 0.2, 0);
    EXPECT_EQ(motion.a, a);
    EXPECT_EQ(rm.GetDeviceOrientation(), 2);
}

TEST(DeviceMotion, StatusBarFollowsTheLandscapeChoicesEvenWhenNoneIsAllowed)
{
    struct Step
    {
        double x, y;
        int expectedTurn; // interface orientation answered, 0 for none
        int expectedScy;
    };
    // scyOrientation as the host sets it when it makes the social binding.
    const Step steps[] = {
        {-0.9, 0.2, 0, 3}, // flag 8 gives 3, already there
        {0.9, 0.2, 4, 4},  // flag 2 gives 4
        {0.9, -0.3, 0, 4}, // again 2: no change
        {0.2, -0.9, 0, 4}, // portrait choices leave it
        {0.2, 0.9, 0, 4},  {-0.9, 0.2, 3, 3},
    };
    GLRenderManager rm;
    rm.SetAllowedAutoOrientations(0);
    DeviceMotion motion;
    motion.scyOrientation = 3;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "(" << step.x << ", " << step.y << ")");
        EXPECT_EQ(motion.OnAccelerometer(rm, step.x, step.y, 0), step.expectedTurn);
        EXPECT_EQ(motion.scyOrientation, step.expectedScy);
        EXPECT_EQ(rm.GetDeviceOrientation(), 2);
    }
}

TEST(DeviceMotion, BeforeTheBindingTheFirstLandscapeChoiceTurnsTheBar)
{
    GLRenderManager rm;
    DeviceMotion motion;
    EXPECT_EQ(motion.OnAccelerometer(rm, -0.9, 0.2, 0), 3);
    EXPECT_EQ(InterfaceOrientationForFlag(2), 4);
    EXPECT_EQ(InterfaceOrientationForFlag(1), 0);
    EXPECT_EQ(InterfaceOrientationForFlag(4), 0);
}

} // namespace
} // namespace Mox
