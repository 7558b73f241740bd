#pragma once

namespace Mox {

// A bounding sphere: centre x, y, z and radius r.
struct SSphere
{
    SSphere() : x(0.0f), y(0.0f), z(0.0f), r(0.0f) {}
    SSphere(float xValue, float yValue, float zValue, float rValue)
        : x(xValue), y(yValue), z(zValue), r(rValue)
    {}

    float x;
    float y;
    float z;
    float r;
};

} // namespace Mox
