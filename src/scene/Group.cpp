#include "scene/Group.h"
#include "scene/SDynamicAttribute.h"
#include <cstdio>

namespace Mox {

Group::Group()
{
    SMatrixSetIdentity(local.m);
    SMatrixSetIdentity(world.m);
}

Group::~Group()
{
    for (uint32_t index = 0; index < attributes.length; ++index)
    {
        delete attributes.data[index];
        attributes.data[index] = nullptr;
    }
}

void Group::SetParent(Group* newParent)
{
    // Checked before detaching, so a refused move leaves the node where it was.
    if (newParent && !newParent->CanAdopt(this))
        return;
    if (parent)
        parent->RemoveChild(this);
    if (newParent)
        newParent->AddChild(this);
}

void Group::AddChild(Group* child)
{
    if (!CanAdopt(child))
        return;
    if (child->parent)
        child->parent->RemoveChild(child);
    child->parent = this;
    children.Add(child);
}

void Group::RemoveChild(Group* child)
{
    child->parent = nullptr;
    children.Remove(child);
}

void Group::Unparent()
{
    if (parent)
        parent->RemoveChild(this);
}

Array<Group*, false, false>* Group::GetChildren()
{
    return &children;
}

Group* Group::GetParent() const
{
    return parent;
}

CString Group::AsString() const
{
    CString text(name);
    text.Add(" [Group]");
    return text;
}

void Group::Cull(Camera* camera)
{
    if (!visible)
        return;
    for (uint32_t index = 0; index < children.length; ++index)
        children.data[index]->Cull(camera);
}

void Group::SetNeedsUpdate()
{
    needsUpdate = true;
    if (parent)
        parent->SetNeedsUpdate();
}

bool Group::Update(bool force)
{
    if (!needsUpdate && !force)
        return false;
    if (force || localDirty)
    {
        if (parent)
            SMatrixMultiply3x4(parent->world.m, local.m, world.m);
        else
            SMatrixSet(local.m, world.m);
        localDirty = false;
        for (uint32_t index = 0; index < children.length; ++index)
            children.data[index]->Update(true);
    }
    else
    {
        for (uint32_t index = 0; index < children.length; ++index)
            children.data[index]->Update(false);
    }
    needsUpdate = false;
    return true;
}

float* Group::GetLocalDirty()
{
    localDirty = true;
    SetNeedsUpdate();
    return local.m;
}

float* Group::GetLocal()
{
    return local.m;
}

float* Group::GetWorld()
{
    return world.m;
}

SVector3 Group::GetLocalPosition() const
{
    return SVector3(local.m[12], local.m[13], local.m[14]);
}

SVector3 Group::GetWorldPosition() const
{
    return SVector3(world.m[12], world.m[13], world.m[14]);
}

unsigned int Group::GetType() const
{
    return 18;
}

bool Group::CanAdopt(const Group* child) const
{
    for (const Group* ancestor = this; ancestor; ancestor = ancestor->parent)
    {
        if (ancestor == child)
        {
            std::printf("ERROR: node \"%s\" cannot be a child of itself or of its own descendant "
                        "\"%s\"\n",
                        child->name.Data(), name.Data());
            return false;
        }
    }
    return true;
}

} // namespace Mox
