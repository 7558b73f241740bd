#pragma once
#include "foundation/SMatrix.h"
#include "foundation/SSphere.h"
#include "scene/Group.h"

namespace Mox {

class Mesh;

// A node that draws a mesh where the camera can see it.
class Geometry : public Group
{
public:
    Geometry();

    // The name, " [Geometry] -> ", then the mesh's description or "[NULL]".
    CString AsString() const override;
    // Children are culled whether or not this node is in view.
    void Cull(Camera* camera) override;
    // Also moves the mesh's bounding sphere into world space.
    bool Update(bool force) override;
    unsigned int GetType() const override;

    SSphere worldSphere;
    // Camera view × world as of the last cull that found the node in view.
    SMatrix modelView;
    Mesh* mesh = nullptr; // not owned: the scene loader owns meshes
};

} // namespace Mox
