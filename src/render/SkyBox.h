#pragma once
#include "scene/Geometry.h"

namespace Mox {

// A geometry drawn with the camera's rotation only, so it stays centred on the viewer:
// never tested against the frustum, its translation dropped. Its material belongs in the
// background pass, which draws it behind everything.
class SkyBox : public Geometry
{
public:
    // The name, " [SkyBox] -> ", then the mesh's description or "[NULL]".
    CString AsString() const override;
    // Queues the mesh every frame while visible; the children are never visited.
    void Cull(Camera* camera) override;
    // A plain node's update: there is no world sphere to keep, as nothing tests it.
    bool Update(bool force) override;
};

} // namespace Mox
