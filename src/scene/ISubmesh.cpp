/*
 * Material accessors, and the hand-off that queues a submesh on its material during culling.
 */
#include "scene/ISubmesh.h"
#include "scene/IMaterial.h"

namespace Mox {

ISubmesh::~ISubmesh() = default;

IMaterial* ISubmesh::GetMaterial() const
{
    return material;
}

void ISubmesh::SetMaterial(IMaterial* newMaterial)
{
    material = newMaterial;
}

void ISubmesh::Add2MaterialCache(const SMatrix& modelView)
{
    if (material)
        material->Add2MeshCache(this, modelView);
}

} // namespace Mox
