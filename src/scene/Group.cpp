/*
 * A scene-tree node that keeps parent and child links, a cached world matrix and a height for each
 * subtree. AddChild and RemoveChild adjust heights step by step and pass any change up through the
 * ancestors, so CanAdopt can refuse loops and overdeep trees by walking only upward.
 * SetNeedsUpdate and GetLocalDirty mark the path to the root; a root Update then recomputes world
 * matrices along marked paths and forces whole subtrees below a changed local matrix.
 */
#include "scene/Group.h"
#include "scene/SDynamicAttribute.h"
#include <cstdio>

namespace Mox {

uint64_t Group::childrenReadForHeights_ = 0;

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
    // The old parent lets go first and lowers its own height before this node counts the child in.
    if (child->parent)
        child->parent->RemoveChild(child);
    child->parent = this;
    children.Add(child);
    const uint32_t oldHeight = height_;
    CountChildIn(child->height_);
    PassHeightUp(oldHeight);
}

void Group::RemoveChild(Group* child)
{
    child->parent = nullptr;
    const uint32_t childCount = children.length;
    children.Remove(child);
    // An unchanged length means the child was not here, so no height may be counted down.
    if (children.length == childCount)
        return;
    const uint32_t oldHeight = height_;
    CountChildOut(child->height_);
    PassHeightUp(oldHeight);
}

void Group::CountChildIn(uint32_t childHeight)
{
    // A child of height h gives this node at least h + 1 levels; for example, a leaf (height 1)
    // makes an empty group (height 1) two high, with one tallest child.
    if (childHeight + 1 > height_)
    {
        height_ = childHeight + 1;
        tallestChildren_ = 1;
    }
    else if (childHeight + 1 == height_)
    {
        ++tallestChildren_;
    }
}

void Group::CountChildOut(uint32_t childHeight)
{
    if (childHeight + 1 == height_ && --tallestChildren_ == 0)
        RecountChildren();
}

void Group::RecountChildren()
{
    height_ = 1;
    tallestChildren_ = 0;
    childrenReadForHeights_ += children.length;
    for (uint32_t index = 0; index < children.length; ++index)
        CountChildIn(children.data[index]->height_);
}

void Group::PassHeightUp(uint32_t oldHeight)
{
    // The walk stops at the root or at the first node whose height did not change, since no
    // ancestor above it can change either.
    for (Group* node = this; node->parent && node->height_ != oldHeight; node = node->parent)
    {
        Group* above = node->parent;
        const uint32_t aboveHeight = above->height_;
        // In before out: a child that grows past the others becomes the only tallest
        // without a recount of them.
        above->CountChildIn(node->height_);
        // Example: a child grows from 2 to 3 under a parent of height 3 that has it as its only
        // tallest child. Counting in first lifts the parent to 4 with one tallest, and counting
        // out 2 then matches nothing. The other order would recount, read 3 already, and then
        // count it in a second time.
        above->CountChildOut(oldHeight);
        oldHeight = aboveHeight;
    }
}

void Group::Unparent()
{
    if (parent)
        parent->RemoveChild(this);
}

Array<Group*, true, false>* Group::GetChildren()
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
    // The recursion climbs to the root even when the ancestors are already marked; the depth limit
    // keeps it short.
    if (parent)
        parent->SetNeedsUpdate();
}

bool Group::Update(bool force)
{
    if (!needsUpdate && !force)
        return false;
    // A changed local matrix changes every world matrix below it, so the subtree is forced;
    // otherwise only marked children do work, and unmarked ones return at once.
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

SVector3 Group::ComputeWorldPosition() const
{
    float point[3] = {local.m[12], local.m[13], local.m[14]};
    // Trees are at most kMaxDepth deep, so the walk is short.
    for (const Group* ancestor = parent; ancestor; ancestor = ancestor->parent)
    {
        float moved[3];
        // Each ancestor's local matrix carries the point up one level, ending in root space.
        SMatrixTransformPoint(ancestor->local.m, point, moved);
        point[0] = moved[0];
        point[1] = moved[1];
        point[2] = moved[2];
    }
    return SVector3(point[0], point[1], point[2]);
}

unsigned int Group::GetType() const
{
    return kNodeTypeGroup;
}

uint64_t Group::ChildrenReadForHeights()
{
    return childrenReadForHeights_;
}

bool Group::CanAdopt(const Group* child) const
{
    // Levels from the root down to this node, this node included.
    uint32_t levelsAbove = 0;
    // Example: adopting, at depth 3, a child 254 levels high fails at the third step, since 3 +
    // 254 is more than 256.
    for (const Group* ancestor = this; ancestor; ancestor = ancestor->parent)
    {
        if (ancestor == child)
        {
            std::printf("ERROR: node \"%s\" cannot be a child of itself or of its own descendant "
                        "\"%s\"\n",
                        child->name.Data(), name.Data());
            return false;
        }
        // Every tree built here keeps within the bound, so this walk ends within
        // kMaxDepth steps however deep a file tries to chain its nodes.
        if (++levelsAbove + child->height_ > kMaxDepth)
        {
            std::printf("ERROR: node \"%s\" cannot be a child of \"%s\": the tree would be "
                        "deeper than %u levels\n",
                        child->name.Data(), name.Data(), unsigned(kMaxDepth));
            return false;
        }
    }
    return true;
}

} // namespace Mox
