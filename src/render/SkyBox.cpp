/*
 * Describes the sky box and queues its mesh each frame under the camera's rotation alone.
 */
#include "render/SkyBox.h"
#include "scene/Camera.h"
#include "scene/Mesh.h"

namespace Mox {

CString SkyBox::AsString() const
{
    CString text(name);
    text.Add(" [SkyBox] -> ");
    if (mesh)
        text.Add(mesh->AsString());
    else
        text.Add("[NULL]");
    return text;
}

void SkyBox::Cull(Camera* camera)
{
    if (!visible)
        return;
    SMatrixSet(camera->view.m, modelView.m);
    // Zeroing elements 12 to 14, the translation of the matrix as GL loads it, keeps only the
    // view's rotation, so the sky stays centred on the viewer.
    modelView.m[12] = 0;
    modelView.m[13] = 0;
    modelView.m[14] = 0;
    if (mesh)
        mesh->Add2MaterialCache(modelView);
}

bool SkyBox::Update(bool force)
{
    return Group::Update(force);
}

} // namespace Mox
