#include "app/TiltKeys.h"
#include "render/IRenderManager.h"

#include <algorithm>
#include <cmath>

namespace Mox {

namespace {
constexpr double kQuarterTurn = kPiDouble / 2;
constexpr double kFullTurn = kPiDouble * 2;
} // namespace

TiltKeys::TiltKeys() : turn_(kQuarterTurn)
{}

void TiltKeys::Update(double seconds, int turn, int lean)
{
    turn_ = std::fmod(turn_ + turn * kTurnSpeed * seconds, kFullTurn);
    if (turn_ < 0)
        turn_ += kFullTurn;
    lean_ = std::clamp(lean_ + lean * kLeanSpeed * seconds, -kMaxLean, kMaxLean);
}

void TiltKeys::Hold(int orientation)
{
    switch (orientation)
    {
    case kOrientationPortrait:
        turn_ = 0;
        break;
    case kOrientationLandscape:
        turn_ = kQuarterTurn;
        break;
    case kOrientationPortraitUpsideDown:
        turn_ = 2 * kQuarterTurn;
        break;
    case kOrientationLandscapeOther:
        turn_ = 3 * kQuarterTurn;
        break;
    default:
        return;
    }
    lean_ = 0;
}

void TiltKeys::Reading(double* gravity) const
{
    // Upright in portrait gravity pulls down the screen (-y); a quarter turn brings the
    // right edge down (+x), the landscape of flag 2.
    const double upright = std::cos(lean_);
    gravity[0] = std::sin(turn_) * upright;
    gravity[1] = -std::cos(turn_) * upright;
    gravity[2] = -std::sin(lean_);
}

} // namespace Mox
