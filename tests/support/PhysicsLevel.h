#pragma once
#include "y3dwrite/Y3DDescription.h"
#include "y3dwrite/Y3DWriter.h"

#include <string>

namespace Mox::TestSupport {

// The scene "drop" in "physics.y3d": a static triangle-mesh floor, 20 units square at
// z = 0 (node "floor"), a crate of full size 1 starting at (0, 0, 3) (node "crate", mass
// 1, attribute points = 5) and a ball of radius 0.5 at (3, 0, 3) (node "ball", mass 1).
// Scripts and loader tests add their own lines after it.
constexpr char kPhysicsLevel[] = R"(file physics.y3d
scene drop
  child floor crate ball
  physics floor crate ball
group floor
group crate
  position 0 0 3
group ball
  position 3 0 3
physics-node floor
  mass 0
  shape floor-mesh
trimesh-shape floor-mesh
  vertex -10 -10 0
  vertex 10 -10 0
  vertex 10 10 0
  vertex -10 10 0
  indices 0 1 2 0 2 3
physics-node crate
  mass 1
  shape crate-box
  attr int points 5
box-shape crate-box
  position 0 0 3
  size 1 1 1
physics-node ball
  mass 1
  shape ball-sphere
sphere-shape ball-sphere
  position 3 0 3
  size 0.5
)";

// Writes the description `text` into `folder`; false with `error`.
inline bool WritePhysicsDescription(const std::string& text, const std::string& folder,
                                    std::string& error)
{
    Y3DFolderSpec plan;
    return Y3DParseDescription(text, folder, plan, error) &&
           Y3DWriter().WriteFolder(plan, folder, error);
}

} // namespace Mox::TestSupport
