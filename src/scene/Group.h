#pragma once
#include "foundation/Array.h"
#include "foundation/CString.h"
#include "foundation/SMatrix.h"
#include "foundation/SVector3.h"

namespace Mox {

class Camera;
struct SDynamicAttribute;

// What GetType answers for each kind of node; scripts tell nodes apart by it.
enum : unsigned int
{
    kNodeTypeGroup = 18,
    kNodeTypeGeometry = 19,
    kNodeTypeCamera = 20,
};

// A node of the scene tree: a transform relative to its parent, the world
// transform derived from it, and the named values its scene file gave it.
// Nodes never own one another; their creator deletes them all together.
class Group
{
public:
    // Levels a tree may have, the root counting as one. Update and cull recurse
    // once per level, so a file that chains nodes deeper would end in a stack
    // overflow; every scene the loader can nest fits well within it.
    static constexpr uint32_t kMaxDepth = 256;

    Group();
    // Deletes the attributes; leaves children and parent alone, since the
    // whole tree goes at once.
    virtual ~Group();
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

    // Moves this node under `newParent`; null only detaches it.
    virtual void SetParent(Group* newParent);
    // Takes the child from whatever parent it has and appends it. Marks
    // nothing: the child's world follows only once its path is marked. Refused
    // with a line when it would close a loop or make the tree deeper than
    // kMaxDepth.
    virtual void AddChild(Group* child);
    // Clears the child's parent even when it is not among the children.
    virtual void RemoveChild(Group* child);
    virtual void Unparent();
    virtual Array<Group*, true, false>* GetChildren();
    virtual Group* GetParent() const;
    virtual CString AsString() const;
    // Queues what the camera sees below this node; invisible hides all of it.
    virtual void Cull(Camera* camera);
    // Marks this node and every ancestor, so a root update reaches it.
    virtual void SetNeedsUpdate();
    // Brings marked branches up to date; `force` recomputes this node and its
    // whole subtree. False when nothing was visited.
    virtual bool Update(bool force);
    // The local matrix for writing: the node is marked so the change shows.
    virtual float* GetLocalDirty();
    // The local matrix for reading; writes through it go unnoticed.
    virtual float* GetLocal();
    virtual float* GetWorld();
    virtual SVector3 GetLocalPosition() const;
    virtual SVector3 GetWorldPosition() const;
    // The world position composed from the local matrices up the tree, right also while
    // `world` waits for the next update (a node just loaded, or below one just moved).
    SVector3 ComputeWorldPosition() const;
    // 18 for a plain node; subclasses answer their own.
    virtual unsigned int GetType() const;

    // Children read to recompute heights, by every node since the start: the one part of
    // keeping heights whose cost can grow with a group's size, counted so that tests and
    // benchmarks can see it stay in proportion to the changes.
    static uint64_t ChildrenReadForHeights();

    CString name;
    bool visible = true;
    SMatrix local;
    SMatrix world;
    Group* parent = nullptr; // not owned
    // Not owned. Doubling, as the attributes: a scene root holds thousands of nodes,
    // which growth by one element would copy in square time.
    Array<Group*, true, false> children;
    bool localDirty = true;
    bool needsUpdate = true;
    Array<SDynamicAttribute*, true, true> attributes; // owned

private:
    // False, with one printed line, when adopting `child` would close a loop
    // in the tree, which update and cull would then follow without end, or
    // make it deeper than kMaxDepth. Walks up from this node only: the depth
    // bound keeps that walk short.
    bool CanAdopt(const Group* child) const;
    // Counts a child of `childHeight` levels into, or out of, `height_` and
    // `tallestChildren_`. Only taking out the last of the tallest reads the
    // other children, and then the height drops: emptying a group reads its
    // children again at most once per level it loses, not once per child.
    void CountChildIn(uint32_t childHeight);
    void CountChildOut(uint32_t childHeight);
    // Counts the children afresh.
    void RecountChildren();
    // This node's height has changed from `oldHeight`: each ancestor counts it
    // again, up while their heights change.
    void PassHeightUp(uint32_t oldHeight);

    // Levels in this node's subtree, itself counting as one; kept by AddChild
    // and RemoveChild so a subtree's height is known without walking it.
    uint32_t height_ = 1;
    // Children `height_` - 1 levels high, the ones that give this node its height.
    uint32_t tallestChildren_ = 0;

    static uint64_t childrenReadForHeights_;
};

} // namespace Mox
