#pragma once
#include "foundation/CString.h"
#include "foundation/SMatrix.h"

namespace Mox {

class ISubmesh;

// How submeshes look, and the queue of those to draw this frame: culling
// fills the queue, the render passes that the material asks for drain it.
class IMaterial
{
public:
    IMaterial() = default;
    virtual ~IMaterial();
    IMaterial(const IMaterial&) = delete;
    IMaterial& operator=(const IMaterial&) = delete;

    // Draws every submesh queued since the last call and empties the queue.
    virtual void Render(unsigned int passId) = 0;
    // The matrix comes by value: the caller may change its own afterwards.
    virtual void Add2MeshCache(ISubmesh* submesh, SMatrix modelView) = 0;
    // Bit mask of the pass ids in which the material must be drawn.
    virtual unsigned int GetRequiredPassIds() const = 0;
    // Materials without texture matrices ignore this.
    virtual void SetTextureMatrix(const float* matrix, unsigned int textureUnit);

    CString name;
};

} // namespace Mox
