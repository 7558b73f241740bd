/*
 * Stateless: the caller carries the filtered value from one frame to the next.
 */
#include "app/RotationFilter.h"
#include "foundation/FMath.h"

namespace Mox {

float FilterDeviceRotation(float raw, float filtered)
{
    const float difference = raw - filtered;
    // Example: raw 3.0 after filtered -3.0 differs by 6.0, so raw is taken as -3.2832 and the
    // result is -3.0566.
    if (difference > kPi)
        filtered = 0.2f * (raw - kTwoPi) + 0.8f * filtered;
    else if (difference < -kPi)
        filtered = 0.2f * (raw + kTwoPi) + 0.8f * filtered;
    else
        filtered = 0.2f * raw + 0.8f * filtered;

    if (filtered > kTwoPi)
        filtered -= kTwoPi;
    if (filtered < -kTwoPi)
        filtered += kTwoPi;
    return filtered;
}

} // namespace Mox
