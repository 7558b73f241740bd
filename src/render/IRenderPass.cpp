/*
 * Draws each listed material with pass id 0; adding and clearing change only the list of pointers.
 */
#include "render/IRenderPass.h"
#include "scene/IMaterial.h"

namespace Mox {

void IRenderPass::Render()
{
    for (uint32_t index = 0; index < materials.length; ++index)
        materials.data[index]->Render(0);
}

void IRenderPass::AddMaterial(IMaterial* material)
{
    materials.Add(material);
}

void IRenderPass::RemoveAllMaterials()
{
    materials.Clear();
}

} // namespace Mox
