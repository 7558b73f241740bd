#pragma once
#include "y3dwrite/Y3DWriter.h"

#include <string>
#include <vector>

namespace Mox {

// What the player loads from `folder` without a word and then leaves out, one line each,
// read back from the records as the loader reads them.

// A two-body constraint of a physics node whose other body is not made before it: the
// player makes the bodies of a scene's `physics` line in its order and finds the other
// body when the constraint is made, so one that comes later on the line, or is not on it,
// gets no constraint. Named with the line of the constraint's `other`, per scene.
std::vector<std::string> Y3DDroppedConstraints(const Y3DFolderSpec& folder);

// A submesh with 32-bit indices, which the player loads and never draws.
std::vector<std::string> Y3DUndrawnSubmeshes(const Y3DFolderSpec& folder);

// A physics node that has a node of its name starts where that node is: the position (the
// matrix) of its first shape is dropped, and later shapes of a compound are placed
// relative to the body. Named, at the physics node's shape line, when the shape was given
// a position (or matrix) other than the node's.
std::vector<std::string> Y3DDroppedShapePositions(const Y3DFolderSpec& folder);

// A physics node on the physics lines of two scenes: loaded one over the other without a
// release, a node's body is made once only (and a body without a node twice). Named at the
// second scene's physics line.
std::vector<std::string> Y3DPhysicsNodesOfTwoScenes(const Y3DFolderSpec& folder);

} // namespace Mox
