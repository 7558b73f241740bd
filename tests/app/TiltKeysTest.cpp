#include "app/TiltKeys.h"
#include "app/DeviceMotion.h"

#include <gtest/gtest.h>

namespace Mox {
namespace {

int Choice(const TiltKeys& tilt)
{
    double gravity[3];
    tilt.Reading(gravity);
    return ChooseFromAccelerometer(gravity[0], gravity[1], gravity[2], 2).orientation;
}

TEST(TiltKeys, HoldingUprightChoosesThatOrientation)
{
    TiltKeys tilt;
    EXPECT_EQ(Choice(tilt), 2); // the start
    for (int orientation : {1, 2, 4, 8})
    {
        SCOPED_TRACE(orientation);
        tilt.Hold(orientation);
        EXPECT_EQ(Choice(tilt), orientation);
    }
}

TEST(TiltKeys, TurningAndLeaningMoveTheReading)
{
    TiltKeys tilt;
    // A second of turning right is a quarter turn: from landscape to upside down.
    for (int tick = 0; tick < 60; ++tick)
        tilt.Update(1.0 / 60.0, 1, 0);
    EXPECT_EQ(Choice(tilt), 4);
    // Leaning far enough lays the device flat: no orientation is chosen, and it never
    // reaches a reading without a direction.
    for (int tick = 0; tick < 600; ++tick)
        tilt.Update(1.0 / 60.0, 0, 1);
    EXPECT_EQ(Choice(tilt), 0);
    double gravity[3];
    tilt.Reading(gravity);
    EXPECT_GT(std::abs(gravity[1]), 0.05);
}

} // namespace
} // namespace Mox
