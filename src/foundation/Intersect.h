#pragma once
#include "foundation/SPlane.h"
#include "foundation/SSphere.h"

namespace Mox {

// Classifies a sphere against a plane for culling: 1 wholly on the inner
// side, 2 crossing the plane, 0 otherwise. A sphere that only touches the
// plane, and any NaN, counts as outside.
int Intersect(const SPlane* plane, const SSphere* sphere);

} // namespace Mox
