#include "scene/Group.h"
#include "foundation/SMatrix.h"
#include "scene/Camera.h"
#include "scene/Geometry.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Mox {
namespace {

// Counts the update visits that reach it.
class CountingGroup : public Group
{
public:
    bool Update(bool force) override
    {
        ++visits;
        return Group::Update(force);
    }

    int visits = 0;
};

void SetTranslation(float* matrix, float x, float y, float z)
{
    matrix[12] = x;
    matrix[13] = y;
    matrix[14] = z;
}

void ExpectPosition(const SVector3& position, float x, float y, float z)
{
    EXPECT_NEAR(position.x, x, 1e-5f);
    EXPECT_NEAR(position.y, y, 1e-5f);
    EXPECT_NEAR(position.z, z, 1e-5f);
}

std::vector<Group*> Children(Group& node)
{
    Array<Group*, true, false>* children = node.GetChildren();
    return std::vector<Group*>(children->data, children->data + children->length);
}

// root (turned 90 degrees about z, at (1, 0, 0))
// ├── a at (0, 2, 0)
// │   └── leaf at (0, 0, 3)
// └── b at (10, 0, 0)
struct Tree
{
    Tree()
    {
        const char* names[] = {"root", "a", "leaf", "b"};
        CountingGroup* nodes[] = {&root, &a, &leaf, &b};
        for (int index = 0; index < 4; ++index)
            nodes[index]->name.Set(names[index]);
        SMatrixSetRotation(0.0f, 0.0f, 1.5707964f, root.GetLocal());
        SetTranslation(root.GetLocal(), 1.0f, 0.0f, 0.0f);
        SetTranslation(a.GetLocal(), 0.0f, 2.0f, 0.0f);
        SetTranslation(leaf.GetLocal(), 0.0f, 0.0f, 3.0f);
        SetTranslation(b.GetLocal(), 10.0f, 0.0f, 0.0f);
        root.AddChild(&a);
        a.AddChild(&leaf);
        root.AddChild(&b);
    }

    void ResetVisits() { root.visits = a.visits = leaf.visits = b.visits = 0; }

    CountingGroup root, a, leaf, b;
};

TEST(Group, FirstUpdateComputesEveryWorldAndSecondVisitsNothing)
{
    Tree tree;
    EXPECT_TRUE(tree.root.Update(false));

    // World = parent's world × local: the root's turn maps local +x to +y and +y to −x.
    ExpectPosition(tree.root.GetWorldPosition(), 1.0f, 0.0f, 0.0f);
    ExpectPosition(tree.a.GetWorldPosition(), -1.0f, 0.0f, 0.0f);
    ExpectPosition(tree.leaf.GetWorldPosition(), -1.0f, 0.0f, 3.0f);
    ExpectPosition(tree.b.GetWorldPosition(), 1.0f, 10.0f, 0.0f);
    EXPECT_NEAR(tree.a.GetWorld()[1], 1.0f, 1e-6f); // the turn is inherited
    for (Group* node : {&tree.root, &tree.a, &tree.leaf, &tree.b})
    {
        SCOPED_TRACE(node->name.Data());
        EXPECT_FALSE(node->localDirty);
        EXPECT_FALSE(node->needsUpdate);
        EXPECT_EQ(node->GetWorld()[15], 1.0f);
    }

    tree.ResetVisits();
    EXPECT_FALSE(tree.root.Update(false));
    EXPECT_EQ(tree.root.visits, 1);
    EXPECT_EQ(tree.a.visits + tree.leaf.visits + tree.b.visits, 0);
}

TEST(Group, DirtyNodeRecomputesItsSubtreeOnly)
{
    Tree tree;
    tree.root.Update(false);

    // Writes through GetLocal go unnoticed, so they show which worlds were recomputed.
    SetTranslation(tree.b.GetLocal(), 20.0f, 0.0f, 0.0f);
    SetTranslation(tree.root.GetLocal(), 5.0f, 0.0f, 0.0f);
    SetTranslation(tree.a.GetLocalDirty(), 0.0f, 4.0f, 0.0f);
    tree.ResetVisits();

    EXPECT_TRUE(tree.root.Update(false));
    ExpectPosition(tree.root.GetWorldPosition(), 1.0f, 0.0f, 0.0f);
    ExpectPosition(tree.a.GetWorldPosition(), -3.0f, 0.0f, 0.0f);
    ExpectPosition(tree.leaf.GetWorldPosition(), -3.0f, 0.0f, 3.0f);
    ExpectPosition(tree.b.GetWorldPosition(), 1.0f, 10.0f, 0.0f);
    EXPECT_EQ(tree.b.visits, 1); // visited, found unmarked, left alone
    EXPECT_FALSE(tree.a.localDirty);
    EXPECT_FALSE(tree.root.needsUpdate);
}

// The place the next update will give a node, known before it runs: a sound played on a
// node of a scene just loaded, or of a branch just moved, starts there.
TEST(Group, ComputedWorldPositionIsWhatTheNextUpdateGives)
{
    Tree tree;
    for (Group* node : {&tree.root, &tree.a, &tree.leaf, &tree.b})
        ExpectPosition(node->GetWorldPosition(), 0.0f, 0.0f, 0.0f);
    ExpectPosition(tree.leaf.ComputeWorldPosition(), -1.0f, 0.0f, 3.0f);
    ExpectPosition(tree.b.ComputeWorldPosition(), 1.0f, 10.0f, 0.0f);
    tree.root.Update(false);

    SetTranslation(tree.a.GetLocalDirty(), 0.0f, 4.0f, 0.0f);
    SetTranslation(tree.root.GetLocalDirty(), 5.0f, 0.0f, 0.0f);
    ExpectPosition(tree.leaf.GetWorldPosition(), -1.0f, 0.0f, 3.0f);
    ExpectPosition(tree.leaf.ComputeWorldPosition(), 1.0f, 0.0f, 3.0f);
    tree.root.Update(false);
    for (Group* node : {&tree.root, &tree.a, &tree.leaf, &tree.b})
    {
        SCOPED_TRACE(node->name.Data());
        const SVector3 computed = node->ComputeWorldPosition();
        ExpectPosition(node->GetWorldPosition(), computed.x, computed.y, computed.z);
    }
}

TEST(Group, ForcedUpdateOfUnmarkedNodeRecomputesSubtree)
{
    Tree tree;
    tree.root.Update(false);
    SetTranslation(tree.a.GetLocal(), 0.0f, 4.0f, 0.0f);
    ASSERT_FALSE(tree.a.needsUpdate);

    EXPECT_TRUE(tree.a.Update(true));
    ExpectPosition(tree.a.GetWorldPosition(), -3.0f, 0.0f, 0.0f);
    ExpectPosition(tree.leaf.GetWorldPosition(), -3.0f, 0.0f, 3.0f);
}

TEST(Group, GetLocalDirtyMarksThePathToTheRoot)
{
    Tree tree;
    tree.root.Update(false);
    tree.leaf.GetLocalDirty();
    EXPECT_TRUE(tree.leaf.localDirty);
    EXPECT_TRUE(tree.leaf.needsUpdate);
    EXPECT_TRUE(tree.a.needsUpdate);
    EXPECT_TRUE(tree.root.needsUpdate);
    EXPECT_FALSE(tree.a.localDirty);
    EXPECT_FALSE(tree.b.needsUpdate);
}

TEST(Group, AddChildMovesFromTheOldParent)
{
    Group first, second, c1, c2, c3;
    first.AddChild(&c1);
    first.AddChild(&c2);
    first.AddChild(&c3);
    ASSERT_EQ(first.children.size, 4u); // doubled: a level fills it in linear time

    second.AddChild(&c2);
    EXPECT_EQ(Children(first), (std::vector<Group*>{&c1, &c3}));
    EXPECT_EQ(first.children.size, 4u); // the gap is closed in place
    EXPECT_EQ(Children(second), (std::vector<Group*>{&c2}));
    EXPECT_EQ(c2.GetParent(), &second);

    // Re-adding to the same parent moves the child to the end.
    first.AddChild(&c1);
    EXPECT_EQ(Children(first), (std::vector<Group*>{&c3, &c1}));
    EXPECT_EQ(c1.GetParent(), &first);

    c3.SetParent(&second);
    EXPECT_EQ(Children(first), (std::vector<Group*>{&c1}));
    EXPECT_EQ(Children(second), (std::vector<Group*>{&c2, &c3}));

    c3.SetParent(nullptr);
    EXPECT_EQ(c3.GetParent(), nullptr);
    EXPECT_EQ(Children(second), (std::vector<Group*>{&c2}));

    c2.Unparent();
    c2.Unparent(); // without a parent: nothing
    EXPECT_EQ(c2.GetParent(), nullptr);
    EXPECT_EQ(second.children.length, 0u);
    EXPECT_EQ(second.children.size, 2u);
    second.AddChild(&c2); // an emptied array takes children again
    EXPECT_EQ(Children(second), (std::vector<Group*>{&c2}));
}

TEST(Group, AddChildMarksNothing)
{
    Tree tree;
    Group newcomer;
    SetTranslation(newcomer.GetLocal(), 0.0f, 0.0f, 7.0f);
    tree.root.Update(false);

    // An updated node moved under b keeps its old world until its path is marked.
    tree.b.AddChild(&tree.leaf);
    tree.a.AddChild(&newcomer);
    EXPECT_FALSE(tree.root.Update(false));
    ExpectPosition(tree.leaf.GetWorldPosition(), -1.0f, 0.0f, 3.0f);
    ExpectPosition(newcomer.GetWorldPosition(), 0.0f, 0.0f, 0.0f);

    tree.leaf.GetLocalDirty();
    newcomer.GetLocalDirty();
    EXPECT_TRUE(tree.root.Update(false));
    ExpectPosition(tree.leaf.GetWorldPosition(), 1.0f, 10.0f, 3.0f);
    ExpectPosition(newcomer.GetWorldPosition(), -1.0f, 0.0f, 7.0f);
}

TEST(Group, RemoveChildOfNonChildOnlyClearsItsParent)
{
    Group parent, other, child;
    parent.AddChild(&child);
    other.RemoveChild(&child);
    EXPECT_EQ(child.GetParent(), nullptr);
    EXPECT_EQ(Children(parent), (std::vector<Group*>{&child}));
    EXPECT_EQ(other.children.length, 0u);
}

TEST(Group, RefusesToBecomeItsOwnAncestor)
{
    // Each case tries to hang `node` below `target`; all would close a loop.
    struct Move
    {
        const char* node;
        const char* target;
        bool viaSetParent;
        const char* message;
    };
    const Move moves[] = {
        {"a", "a", false,
         "ERROR: node \"a\" cannot be a child of itself or of its own descendant \"a\"\n"},
        {"a", "a", true,
         "ERROR: node \"a\" cannot be a child of itself or of its own descendant \"a\"\n"},
        {"a", "leaf", false,
         "ERROR: node \"a\" cannot be a child of itself or of its own descendant \"leaf\"\n"},
        {"root", "leaf", true,
         "ERROR: node \"root\" cannot be a child of itself or of its own descendant \"leaf\"\n"},
    };
    for (const Move& move : moves)
    {
        SCOPED_TRACE(testing::Message() << move.node << " under " << move.target
                                        << (move.viaSetParent ? " by SetParent" : " by AddChild"));
        Tree tree;
        auto find = [&tree](const std::string& name) -> Group* {
            for (Group* node : {&tree.root, &tree.a, &tree.leaf, &tree.b})
                if (name == node->name.Data())
                    return node;
            return nullptr;
        };
        Group* node = find(move.node);
        Group* target = find(move.target);

        testing::internal::CaptureStdout();
        if (move.viaSetParent)
            node->SetParent(target);
        else
            target->AddChild(node);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), move.message);

        EXPECT_EQ(tree.root.GetParent(), nullptr);
        EXPECT_EQ(tree.a.GetParent(), &tree.root);
        EXPECT_EQ(tree.leaf.GetParent(), &tree.a);
        EXPECT_EQ(Children(tree.root), (std::vector<Group*>{&tree.a, &tree.b}));
        EXPECT_EQ(Children(tree.a), (std::vector<Group*>{&tree.leaf}));
        EXPECT_EQ(tree.leaf.children.length, 0u);
        EXPECT_TRUE(tree.root.Update(false)); // and the tree still updates
    }
}

// Levels of the tree below and including `node`, walked without recursion.
uint32_t TreeDepth(Group& node)
{
    uint32_t deepest = 0;
    std::vector<std::pair<Group*, uint32_t>> open = {{&node, 1u}};
    while (!open.empty())
    {
        const auto [group, level] = open.back();
        open.pop_back();
        deepest = std::max(deepest, level);
        for (Group* child : Children(*group))
            open.push_back({child, level + 1});
    }
    return deepest;
}

// A chain built the way a scene file can build one: each new node adopts the chain so
// far, one level at a time, so no single adoption looks deep.
TEST(Group, AdoptionCannotChainNodesDeeperThanTheBound)
{
    const uint32_t nodeCount = Group::kMaxDepth + 40;
    std::vector<Group> nodes(nodeCount);
    for (uint32_t index = 0; index < nodeCount; ++index)
        nodes[index].name.Set(("n" + std::to_string(index)).c_str());
    std::string printed;
    for (uint32_t index = 1; index < nodeCount; ++index)
    {
        testing::internal::CaptureStdout();
        nodes[index].AddChild(&nodes[index - 1]);
        printed += testing::internal::GetCapturedStdout();
    }
    // n0 .. n255 make 256 levels; n256 and each later node is refused its child.
    EXPECT_EQ(TreeDepth(nodes[Group::kMaxDepth - 1]), Group::kMaxDepth);
    EXPECT_EQ(nodes[Group::kMaxDepth - 1].GetParent(), nullptr);
    EXPECT_EQ(nodes[Group::kMaxDepth].children.length, 0u);
    EXPECT_EQ(printed.rfind("ERROR: node \"n255\" cannot be a child of \"n256\": the tree "
                            "would be deeper than 256 levels\n",
                            0),
              0u)
        << printed;
    for (uint32_t index = 0; index < nodeCount; ++index)
        EXPECT_LE(TreeDepth(nodes[index]), Group::kMaxDepth);
    EXPECT_TRUE(nodes[Group::kMaxDepth - 1].Update(true));
}

// The bound weighs the levels above the new parent and below the child, and follows
// the tree as it changes: a subtree that loses its deep branch may be adopted again.
TEST(Group, DepthBoundCountsBothSidesAndFollowsRemovals)
{
    const uint32_t upper = 200;
    const uint32_t lower = Group::kMaxDepth - upper;
    std::vector<Group> top(upper), bottom(lower + 1);
    for (uint32_t index = 1; index < upper; ++index)
        top[index - 1].AddChild(&top[index]);
    for (uint32_t index = 1; index < lower; ++index)
        bottom[index - 1].AddChild(&bottom[index]);
    Group& deepestTop = top[upper - 1];
    // Exactly the bound: taken.
    deepestTop.AddChild(&bottom[0]);
    EXPECT_EQ(bottom[0].GetParent(), &deepestTop);
    EXPECT_EQ(TreeDepth(top[0]), Group::kMaxDepth);

    // One level more below, on a new branch of the adopted subtree: refused.
    testing::internal::CaptureStdout();
    bottom[lower - 1].AddChild(&bottom[lower]);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("deeper than 256 levels"),
              std::string::npos);
    EXPECT_EQ(bottom[lower].GetParent(), nullptr);

    // Cut the lower chain in half: what stays is half as deep, and a chain that leaves
    // room for exactly that many levels may take it.
    const uint32_t half = lower / 2;
    bottom[half - 1].RemoveChild(&bottom[half]);
    std::vector<Group> other(Group::kMaxDepth - half);
    for (uint32_t index = 1; index < other.size(); ++index)
        other[index - 1].AddChild(&other[index]);
    testing::internal::CaptureStdout();
    other.back().AddChild(&bottom[0]);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(bottom[0].GetParent(), &other.back());
    EXPECT_EQ(TreeDepth(other[0]), Group::kMaxDepth);
    // Moved away from the top chain, it leaves room there as well.
    testing::internal::CaptureStdout();
    deepestTop.AddChild(&bottom[half]);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(bottom[half].GetParent(), &deepestTop);
}

// Whether the depth bound lets the parentless `node` hang below a chain of `levelsAbove`
// nodes, which it does exactly while its height is at most kMaxDepth - levelsAbove. The
// node is detached again.
bool FitsBelow(Group& node, uint32_t levelsAbove)
{
    std::vector<Group> chain(levelsAbove);
    for (uint32_t index = 1; index < levelsAbove; ++index)
        chain[index - 1].AddChild(&chain[index]);
    testing::internal::CaptureStdout();
    chain.back().AddChild(&node);
    testing::internal::GetCapturedStdout();
    const bool taken = node.GetParent() == &chain.back();
    node.Unparent();
    return taken;
}

// The levels of the parentless `node`'s subtree as the depth bound counts them.
void ExpectHeight(Group& node, uint32_t height)
{
    EXPECT_TRUE(FitsBelow(node, Group::kMaxDepth - height)) << "higher than " << height;
    EXPECT_FALSE(FitsBelow(node, Group::kMaxDepth - height + 1)) << "lower than " << height;
}

// root ─ a ─ a1 ─ a2
//      ├ b ─ b1 ─ b2
//      └ c    c1 (alone)
TEST(Group, HeightFollowsTheTallestChildThroughEveryChange)
{
    Group root, a, a1, a2, b, b1, b2, c, c1;
    a1.AddChild(&a2);
    a.AddChild(&a1);
    b1.AddChild(&b2);
    b.AddChild(&b1);
    for (Group* child : {&a, &b, &c})
        root.AddChild(child);
    ExpectHeight(root, 4);

    a.RemoveChild(&a1); // b is as tall as a was
    ExpectHeight(root, 4);
    b2.SetParent(nullptr); // the last of the tallest: root drops to b's height
    ExpectHeight(root, 3);
    c.AddChild(&c1); // as tall as b now
    ExpectHeight(root, 3);
    ExpectHeight(a1, 2);
    c1.AddChild(&a1); // a grandchild grows: c, then root, follow
    ExpectHeight(root, 5);
    b1.AddChild(&a1); // moved across: c shrinks, b grows to the same height
    ExpectHeight(root, 5);
    a1.RemoveChild(&a2); // two levels below, the tallest branch shrinks
    ExpectHeight(root, 4);
    b.Unparent();
    ExpectHeight(root, 3);
    for (Group* child : {&a, &c})
        root.RemoveChild(child);
    ExpectHeight(root, 1);
}

// Emptying a group of children of mixed heights, from either end, detaching them or moving
// them to another group as a step load does: the remaining children are read again only
// when the last of the tallest leaves, so a few reads in all however many children there
// are, and the heights stay right.
TEST(Group, EmptyingAGroupReadsTheRemainingChildrenOnlyAFewTimes)
{
    constexpr uint32_t kChildCount = 3000;
    struct Case
    {
        bool fromTheFront;
        bool toAnotherGroup;
    };
    const Case cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.fromTheFront ? "from the front" : "from the back")
                                        << (c.toAnotherGroup ? ", moved" : ", detached"));
        Group source, target;
        // Child i stands on a chain of i % 3 nodes: heights 1, 2 and 3 in turn.
        std::vector<Group> children(kChildCount), below(2 * kChildCount);
        for (uint32_t index = 0; index < kChildCount; ++index)
        {
            Group* bottom = &children[index];
            for (uint32_t level = 0; level < index % 3; ++level)
            {
                bottom->AddChild(&below[2 * index + level]);
                bottom = &below[2 * index + level];
            }
            source.AddChild(&children[index]);
        }
        ExpectHeight(source, 4);

        const uint64_t readBefore = Group::ChildrenReadForHeights();
        for (uint32_t step = 0; step < kChildCount; ++step)
        {
            Group& child = children[c.fromTheFront ? step : kChildCount - 1 - step];
            child.SetParent(c.toAnotherGroup ? &target : nullptr);
        }
        EXPECT_LE(Group::ChildrenReadForHeights() - readBefore, kChildCount);
        EXPECT_EQ(source.children.length, 0u);
        ExpectHeight(source, 1);
        ExpectHeight(target, c.toAnotherGroup ? 4 : 1);
    }
}

TEST(Group, TypesAndDescriptions)
{
    Group group;
    Geometry geometry;
    Camera camera;
    struct Case
    {
        Group* node;
        unsigned int type;
        const char* text;
    };
    const Case cases[] = {
        {&group, 18, "g [Group]"},
        {&geometry, 19, "g [Geometry] -> [NULL]"},
        {&camera, 20, "g [Group]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        c.node->name.Set("g");
        EXPECT_EQ(c.node->GetType(), c.type);
        EXPECT_STREQ(c.node->AsString().Data(), c.text);
    }
}

TEST(Group, NewNodeState)
{
    Group node;
    EXPECT_EQ(node.name.Length(), 0u);
    EXPECT_TRUE(node.visible);
    EXPECT_TRUE(node.localDirty);
    EXPECT_TRUE(node.needsUpdate);
    EXPECT_EQ(node.GetParent(), nullptr);
    EXPECT_EQ(node.children.length, 0u);
    EXPECT_EQ(node.attributes.length, 0u);
    for (int index = 0; index < 16; ++index)
    {
        const float identity = index % 5 == 0 ? 1.0f : 0.0f;
        EXPECT_EQ(node.GetLocal()[index], identity);
        EXPECT_EQ(node.GetWorld()[index], identity);
    }
}

} // namespace
} // namespace Mox
