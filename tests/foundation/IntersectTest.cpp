/*
 * Classifies spheres against a plane with Intersect in one table. The cases expect 1 when a sphere
 * lies wholly on one side, 2 when it crosses, and 0 when it lies on the other side. They also
 * expect 0 for a sphere that only touches the plane from either side, and for a NaN in the centre,
 * the radius or the plane.
 */
#include "foundation/Intersect.h"
#include <cmath>
#include <gtest/gtest.h>

using namespace Mox;

TEST(Intersect, ClassifiesSpheresAgainstPlane)
{
    const float nan = std::nanf("");
    struct Case
    {
        const char* name;
        SPlane plane;
        SSphere sphere;
        int expected;
    };
    // In the offset cases, centre heights 5 and 3.5 lie 2 and 0.5 from height 3. Against a radius
    // of 1, that puts one sphere clear of the plane and the other across it.
    const Case cases[] = {
        {"inside", SPlane(0, 0, 1, 0), SSphere(0, 0, 2, 1), 1},
        {"outside", SPlane(0, 0, 1, 0), SSphere(0, 0, -2, 1), 0},
        {"crossing above", SPlane(0, 0, 1, 0), SSphere(0, 0, 0.5f, 1), 2},
        {"crossing below", SPlane(0, 0, 1, 0), SSphere(0, 0, -0.5f, 1), 2},
        {"touching inner side", SPlane(0, 0, 1, 0), SSphere(0, 0, 1, 1), 0},
        {"touching outer side", SPlane(0, 0, 1, 0), SSphere(0, 0, -1, 1), 0},
        {"offset plane inside", SPlane(0, 1, 0, -3), SSphere(9, 5, 9, 1), 1},
        {"offset plane crossing", SPlane(0, 1, 0, -3), SSphere(9, 3.5f, 9, 1), 2},
        {"x axis outside", SPlane(1, 0, 0, 0), SSphere(-3, 0, 0, 2), 0},
        {"default plane faces +y", SPlane(), SSphere(0, 2, 0, 1), 1},
        {"NaN centre", SPlane(0, 0, 1, 0), SSphere(0, 0, nan, 1), 0},
        {"NaN radius", SPlane(0, 0, 1, 0), SSphere(0, 0, 0, nan), 0},
        {"NaN plane", SPlane(0, 0, nan, 0), SSphere(0, 0, 0, 1), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Intersect(&c.plane, &c.sphere), c.expected);
    }
}
