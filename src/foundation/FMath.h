#pragma once

namespace Mox {

// Approximate 1/sqrt(x) from the exponent bit trick and one Newton step:
// about 0.17% low at worst, and large but finite at 0. Used wherever a vector
// is normalised, because divide and square root are slow on the target.
float FInvSqrt(float x);

// Single-precision sine and cosine of the C library, angle in radians.
float FSin(float angle);
float FCos(float angle);

} // namespace Mox
