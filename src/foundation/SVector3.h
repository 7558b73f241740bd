#pragma once

namespace Mox {

// A point or direction in 3D space.
struct SVector3
{
    SVector3() : x(0.0f), y(0.0f), z(0.0f) {}
    SVector3(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}

    float x;
    float y;
    float z;
};

} // namespace Mox
