/*
 * A mesh owns its submeshes, passes culling's model-view matrix to each, and describes itself by
 * their material names.
 */
#include "scene/Mesh.h"
#include "scene/IMaterial.h"
#include "scene/ISubmesh.h"

namespace Mox {

Mesh::~Mesh()
{
    for (uint32_t index = 0; index < submeshes.length; ++index)
    {
        delete submeshes.data[index];
        // Each slot is cleared after its delete, so the array never holds a freed pointer.
        submeshes.data[index] = nullptr;
    }
}

void Mesh::Add2MaterialCache(const SMatrix& modelView)
{
    for (uint32_t index = 0; index < submeshes.length; ++index)
        submeshes.data[index]->Add2MaterialCache(modelView);
}

void Mesh::AddSubmesh(ISubmesh* submesh)
{
    submeshes.Add(submesh);
}

CString Mesh::AsString() const
{
    CString text(name);
    text.Add(" -> ");
    for (uint32_t index = 0; index < submeshes.length; ++index)
    {
        const IMaterial* material = submeshes.data[index]->GetMaterial();
        text.Add(material ? material->name.Data() : "NULL");
    }
    return text;
}

} // namespace Mox
