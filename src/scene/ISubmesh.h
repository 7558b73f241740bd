#pragma once
#include "foundation/SMatrix.h"

namespace Mox {

class IMaterial;

// One drawable piece of a mesh: a raw mesh record drawn with one material.
class ISubmesh
{
public:
    ISubmesh() = default;
    virtual ~ISubmesh();
    // Subclasses own their raw record; a copy would free it twice.
    ISubmesh(const ISubmesh&) = delete;
    ISubmesh& operator=(const ISubmesh&) = delete;

    virtual void Render() = 0;
    virtual IMaterial* GetMaterial() const;
    virtual void SetMaterial(IMaterial* newMaterial);
    // Queues this submesh with the matrix on its material; without a
    // material there is nothing to draw it with.
    virtual void Add2MaterialCache(const SMatrix& modelView);
    virtual unsigned int GetTriangleCount() const = 0;

    IMaterial* material = nullptr; // not owned: the scene loader owns materials
};

} // namespace Mox
