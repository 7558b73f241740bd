#pragma once
#include "foundation/Array.h"
#include "foundation/CString.h"
#include "foundation/SMatrix.h"
#include "foundation/SSphere.h"

namespace Mox {

class ISubmesh;

// A named drawable: the submeshes it owns and a bounding sphere around them
// all, in the mesh's own space, for culling.
class Mesh
{
public:
    Mesh() = default;
    // Deletes the submeshes; their materials belong to the scene loader.
    virtual ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Queues every submesh, in order, with the model-view matrix.
    virtual void Add2MaterialCache(const SMatrix& modelView);
    // Takes ownership of the submesh.
    virtual void AddSubmesh(ISubmesh* submesh);
    // The name, " -> ", then each submesh's material name ("NULL" without
    // one) run together.
    virtual CString AsString() const;

    CString name;
    SSphere boundingSphere;
    Array<ISubmesh*, false, false> submeshes;
};

} // namespace Mox
