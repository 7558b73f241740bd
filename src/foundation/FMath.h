#pragma once

namespace Mox {

// π in single precision, and the parts of a turn the engine measures angles by.
constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfPi = kPi / 2;
constexpr float kTwoPi = kPi * 2;
constexpr float kRadiansPerDegree = kPi / 180;
// π in double, for the angles the hosts keep in double.
constexpr double kPiDouble = 3.14159265358979323846;

// Approximate 1/sqrt(x) from the exponent bit trick and one Newton step:
// about 0.17% low at worst, and large but finite at 0. Used wherever a vector
// is normalised, because divide and square root are slow on the target.
float FInvSqrt(float x);

// Single-precision sine and cosine of the C library, angle in radians.
float FSin(float angle);
float FCos(float angle);

} // namespace Mox
