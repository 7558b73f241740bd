/*
 * A scene node that, on update, carries its mesh's bounding sphere into world space, and on cull
 * tests that sphere against the camera and queues the mesh with view times world. Update has to
 * run before Cull, because Cull reads the worldSphere and world matrix that Update leaves.
 */
#include "scene/Geometry.h"
#include "scene/Camera.h"
#include "scene/Mesh.h"

namespace Mox {

Geometry::Geometry()
{
    SMatrixSetIdentity(modelView.m);
}

CString Geometry::AsString() const
{
    CString text(name);
    text.Add(" [Geometry] -> ");
    if (mesh)
        text.Add(mesh->AsString());
    else
        text.Add("[NULL]");
    return text;
}

void Geometry::Cull(Camera* camera)
{
    if (!visible)
        return;
    for (uint32_t index = 0; index < children.length; ++index)
        children.data[index]->Cull(camera);
    // The children are already queued at this point, so their submeshes reach the materials before
    // this node's own.
    if (mesh && camera->IsInFrustum(worldSphere))
    {
        SMatrixMultiply3x4(camera->view.m, world.m, modelView.m);
        mesh->Add2MaterialCache(modelView);
    }
}

bool Geometry::Update(bool force)
{
    if (!Group::Update(force))
        return false;
    if (mesh)
    {
        const SSphere& bounds = mesh->boundingSphere;
        const float centre[3] = {bounds.x, bounds.y, bounds.z};
        float moved[3];
        SMatrixTransformPoint(world.m, centre, moved);
        // The radius is not scaled: node transforms are rigid.
        worldSphere = SSphere(moved[0], moved[1], moved[2], bounds.r);
    }
    return true;
}

unsigned int Geometry::GetType() const
{
    return kNodeTypeGeometry;
}

} // namespace Mox
