#pragma once

namespace Mox {

// A bounding sphere: centre x, y, z and radius r.
struct SSphere
{
    SSphere() : x(0.0f), y(0.0f), z(0.0f), r(0.0f) {}
    SSphere(float x, float y, float z, float r) : x(x), y(y), z(z), r(r) {}

    float x;
    float y;
    float z;
    float r;
};

} // namespace Mox
