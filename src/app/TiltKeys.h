#pragma once
#include "foundation/FMath.h"

namespace Mox {

// The device as the keyboard holds it: a turn about the screen's axis and a lean towards
// lying flat, read as the gravity vector an accelerometer would report, in g along the
// device's axes (x right, y up the portrait screen, z out of it).
class TiltKeys
{
public:
    // Turning and leaning speeds while a key is held, in radians per second.
    static constexpr double kTurnSpeed = kPiDouble / 2;
    static constexpr double kLeanSpeed = kPiDouble / 3;
    // Leaning stops short of flat (85 degrees), where the turn could no longer be told.
    static constexpr double kMaxLean = kPiDouble / 180 * 85;

    // Upright in the landscape the engine starts in.
    TiltKeys();

    // turn and lean are -1, 0 or 1: the keys held for these seconds.
    void Update(double seconds, int turn, int lean);
    // Upright in the orientation flag 1, 2, 4 or 8; other values change nothing.
    void Hold(int orientation);
    void Reading(double* gravity) const;

private:
    double turn_;     // 0 upright in portrait, a quarter turn for each flag after it
    double lean_ = 0; // 0 upright, towards a half turn lying face up
};

} // namespace Mox
