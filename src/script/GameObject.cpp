#include "script/GameObject.h"
#include "render/IRenderManager.h"
#include "scene/Group.h"

namespace Mox {

GameObject::GameObject(IRenderManager* manager, Group* node, btRigidBody* body)
    : node(node), body(body), manager(manager), sceneReleases(manager->sceneReleases)
{
    if (node)
        name = node->name;
}

bool GameObject::IsAlive() const
{
    return manager->sceneReleases == sceneReleases;
}

void GameObject::GetLocalPosition(float* out) const
{
    if (!node)
        return;
    const SVector3 position = node->GetLocalPosition();
    out[0] = position.x;
    out[1] = position.y;
    out[2] = position.z;
}

void GameObject::GetWorldPosition(float* out) const
{
    if (!node)
        return;
    const SVector3 position = node->GetWorldPosition();
    out[0] = position.x;
    out[1] = position.y;
    out[2] = position.z;
}

void GameObject::SetName(const char* text, unsigned int length)
{
    name.Set(text, length);
    if (node)
        node->name = name;
}

void GameObject::SetLocal(const float* m)
{
    if (node)
        SMatrixSet(m, node->GetLocalDirty());
}

} // namespace Mox
