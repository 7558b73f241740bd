#pragma once

namespace Mox {

// The plane a·x + b·y + c·z + d = 0; points where that sum is positive lie on
// the inner side. Not normalised here: whoever builds planes for culling does.
struct SPlane
{
    SPlane() : a(0.0f), b(1.0f), c(0.0f), d(0.0f) {}
    SPlane(float aValue, float bValue, float cValue, float dValue)
        : a(aValue), b(bValue), c(cValue), d(dValue)
    {}

    float a;
    float b;
    float c;
    float d;
};

} // namespace Mox
