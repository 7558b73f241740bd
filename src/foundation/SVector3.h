#pragma once

namespace Mox {

// A point or direction in 3D space.
struct SVector3
{
    SVector3() : x(0.0f), y(0.0f), z(0.0f) {}
    SVector3(float x, float y, float z) : x(x), y(y), z(z) {}

    float x;
    float y;
    float z;
};

} // namespace Mox
