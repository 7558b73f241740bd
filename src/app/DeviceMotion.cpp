#include "app/DeviceMotion.h"
#include "foundation/FMath.h"
#include "render/IRenderManager.h"

#include <algorithm>
#include <cmath>

namespace Mox {

namespace {

// Below this magnitude of z (in double, of the float 0.8) the device is upright enough
// to choose an orientation.
constexpr double kFlatZ = double(0.8f);

// Rounding can leave a normalised component a hair beyond 1 (tiny readings whose
// squares are denormal), where acos and asin give no number.
float ClampUnit(float value)
{
    return std::min(1.0f, std::max(-1.0f, value));
}

// The axis with the larger magnitude wins; x for landscape, y on a tie.
int OrientationFromTilt(double x, double y)
{
    if (x > 0)
    {
        if (y > 0)
            return x > y ? kOrientationLandscape : kOrientationPortraitUpsideDown;
        return x > -y ? kOrientationLandscape : kOrientationPortrait;
    }
    if (y > 0)
        return x < -y ? kOrientationLandscapeOther : kOrientationPortraitUpsideDown;
    return x < y ? kOrientationLandscapeOther : kOrientationPortrait;
}

} // namespace

AccelerometerChoice ChooseFromAccelerometer(double x, double y, double z, int currentOrientation)
{
    AccelerometerChoice choice;
    const float xf = float(x);
    const float yf = float(y);
    const float zf = float(z);
    const float length = std::sqrt(xf * xf + yf * yf + zf * zf);
    if (!(length > 0) || !std::isfinite(length))
        return choice;
    choice.usable = true;

    const float n = 1.0f / length;
    const float xn = ClampUnit(xf * n);
    const float yn = ClampUnit(yf * n);
    choice.hasRotation = true;
    switch (currentOrientation)
    {
    case kOrientationPortrait:
        choice.rotation = -std::acos(xn);
        break;
    case kOrientationLandscape:
        choice.rotation = std::asin(yn);
        break;
    case kOrientationPortraitUpsideDown:
        choice.rotation = std::acos(xn);
        break;
    case kOrientationLandscapeOther:
        choice.rotation = kPi - std::asin(yn);
        break;
    default:
        choice.hasRotation = false;
        break;
    }

    if (z < -kFlatZ || z > kFlatZ)
        return choice;
    choice.orientation = OrientationFromTilt(x, y);
    return choice;
}

int InterfaceOrientationForFlag(int flag)
{
    if (flag == kOrientationLandscape)
        return 4;
    if (flag == kOrientationLandscapeOther)
        return 3;
    return 0;
}

int DeviceMotion::OnAccelerometer(IRenderManager& rm, double x, double y, double z)
{
    // Scripts read the reading as it came, whatever it is; only the angle and the
    // orientation choice need a length to divide by.
    rm.SetAccelerometerVector(float(x), float(y), float(z));
    const AccelerometerChoice choice = ChooseFromAccelerometer(x, y, z, rm.GetDeviceOrientation());
    if (!choice.usable)
        return 0;
    if (choice.hasRotation)
    {
        rm.SetDeviceRotation(choice.rotation);
        a = choice.rotation;
    }
    if (choice.orientation == 0)
        return 0;
    rm.SetDeviceOrientation(choice.orientation);

    const int interfaceOrientation = InterfaceOrientationForFlag(choice.orientation);
    if (interfaceOrientation == 0 || interfaceOrientation == scyOrientation)
        return 0;
    scyOrientation = interfaceOrientation;
    return interfaceOrientation;
}

} // namespace Mox
