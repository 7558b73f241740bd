#include "foundation/FMath.h"
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Mox {

float FInvSqrt(float x)
{
    int32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // The shift is arithmetic on the signed pattern; the subtraction wraps in
    // unsigned so negative inputs (even -0) give the same bits without
    // signed overflow.
    const uint32_t guessBits = 0x5f375a86u - static_cast<uint32_t>(bits >> 1);
    float y;
    std::memcpy(&y, &guessBits, sizeof y);
    const float half = 0.5f * x;
    return y * (1.5f - y * (half * y));
}

float FSin(float angle)
{
    return std::sin(angle);
}

float FCos(float angle)
{
    return std::cos(angle);
}

} // namespace Mox
