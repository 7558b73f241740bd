#pragma once
#include "foundation/Array.h"

namespace Mox {

class IMaterial;

// The materials drawn in one pass, in the order they were added. The frame
// sets the pass's GL state around Render; the pass owns no material.
class IRenderPass
{
public:
    IRenderPass() = default;
    virtual ~IRenderPass() = default;
    IRenderPass(const IRenderPass&) = delete;
    IRenderPass& operator=(const IRenderPass&) = delete;

    virtual void Render();
    // The same material may be added twice and is then drawn twice.
    virtual void AddMaterial(IMaterial* material);
    virtual void RemoveAllMaterials();

    Array<IMaterial*, false, false> materials;
};

} // namespace Mox
