#include "foundation/Intersect.h"
#include <cmath>

namespace Mox {

int Intersect(const SPlane* plane, const SSphere* sphere)
{
    const float distance =
        plane->a * sphere->x + plane->b * sphere->y + plane->c * sphere->z + plane->d;
    if (distance < -sphere->r)
        return 0;
    if (distance > sphere->r)
        return 1;
    if (std::fabs(distance) < sphere->r)
        return 2;
    // Exact touching and NaN fall through every comparison above.
    return 0;
}

} // namespace Mox
