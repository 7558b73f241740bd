#include "gui/GuiRectPack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Mox {
namespace {

TEST(GuiRectPack, CutsAcrossTheSideWithMoreRoomLeft)
{
    struct Case
    {
        uint32_t w, h;
        uint32_t leftW, leftH;   // the first cut's left child
        uint32_t rightX, rightY; // and where its right child starts
    };
    // 64 x 64 receiving 32 x 16: 32 > 48 is false, so the cut is horizontal; 16 x 32 is
    // cut vertically; a tie cuts horizontally.
    const Case cases[] = {
        {32, 16, 64, 16, 0, 16},
        {16, 32, 16, 64, 16, 0},
        {32, 32, 64, 32, 0, 32},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        GuiRectPack node(0, 0, 64, 64);
        ASSERT_TRUE(node.InsertRect(7, c.w, c.h, false));
        ASSERT_NE(node.left, nullptr);
        ASSERT_NE(node.right, nullptr);
        EXPECT_EQ(node.left->w, c.leftW);
        EXPECT_EQ(node.left->h, c.leftH);
        EXPECT_EQ(node.left->x, 0u);
        EXPECT_EQ(node.left->y, 0u);
        EXPECT_EQ(node.right->x, c.rightX);
        EXPECT_EQ(node.right->y, c.rightY);
        EXPECT_EQ(node.right->w + (c.rightX ? c.leftW : 0), 64u);
        EXPECT_EQ(node.right->h + (c.rightY ? c.leftH : 0), 64u);
        // The rectangle itself ends in an exact fit at the corner.
        const GuiRectPack* placed = node.left.get();
        while (placed->left)
            placed = placed->left.get();
        EXPECT_EQ(placed->id, 7);
        EXPECT_EQ(placed->w, c.w);
        EXPECT_EQ(placed->h, c.h);
        EXPECT_FALSE(placed->rotated);
    }
}

TEST(GuiRectPack, TurnsOnlyWhatDoesNotFitUpright)
{
    struct Case
    {
        uint32_t nodeW, nodeH, w, h;
        bool placed;
        bool rotated;
    };
    const Case cases[] = {
        {20, 100, 100, 20, true, true},   // fits only turned
        {100, 100, 100, 20, true, false}, // fits upright: never turned
        {20, 20, 20, 20, true, false},    {20, 100, 101, 20, false, false}, // fits neither way
        {20, 100, 30, 30, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.w << " x " << c.h << " into " << c.nodeW << " x " << c.nodeH);
        GuiRectPack node(5, 6, c.nodeW, c.nodeH);
        ASSERT_EQ(node.InsertRect(3, c.w, c.h, false), c.placed);
        if (!c.placed)
        {
            EXPECT_EQ(node.left, nullptr);
            EXPECT_EQ(node.id, -1);
            continue;
        }
        const GuiRectPack* placed = &node;
        while (placed->left)
            placed = placed->left.get();
        EXPECT_EQ(placed->id, 3);
        EXPECT_EQ(placed->rotated, c.rotated);
        EXPECT_EQ(placed->x, 5u);
        EXPECT_EQ(placed->y, 6u);
        EXPECT_EQ(placed->w, c.rotated ? c.h : c.w);
        EXPECT_EQ(placed->h, c.rotated ? c.w : c.h);
    }
}

TEST(GuiRectPack, FillsFreeRoomAndRefusesWhenFull)
{
    GuiRectPack root(0, 0, 32, 32);
    int placed = 0;
    for (int id = 0; id < 20; ++id)
        placed += root.InsertRect(id, 16, 16, false) ? 1 : 0;
    EXPECT_EQ(placed, 4);
    EXPECT_FALSE(root.InsertRect(99, 1, 1, false));
}

TEST(GuiRectPack, AThousandOneByOneRectanglesFillAPageWithoutDeepRecursion)
{
    GuiRectPack root(0, 0, 1024, 1);
    for (int id = 0; id < 1024; ++id)
        ASSERT_TRUE(root.InsertRect(id, 1, 1, false)) << id;
    EXPECT_FALSE(root.InsertRect(1024, 1, 1, false));
}

// The largest free area below each node, found by walking its leaves.
uint64_t LargestFreeBelow(const GuiRectPack& node)
{
    if (!node.left)
        return node.id == -1 ? uint64_t(node.w) * node.h : 0;
    return std::max(LargestFreeBelow(*node.left), LargestFreeBelow(*node.right));
}

void ExpectLargestFreeKept(const GuiRectPack& node)
{
    EXPECT_EQ(node.largestFree, LargestFreeBelow(node)) << node.x << "," << node.y;
    if (node.left)
    {
        ExpectLargestFreeKept(*node.left);
        ExpectLargestFreeKept(*node.right);
    }
}

// A font of the most glyphs a record holds, each a single pixel: every one finds its own
// pixel of a 256 x 256 page, and the search passes full parts of the page over rather than
// walking every glyph placed before (which took minutes under the sanitizers).
TEST(GuiRectPack, AFullFontOfOnePixelGlyphsFillsAPage)
{
    GuiRectPack root(0, 0, 256, 256);
    std::vector<bool> taken(256 * 256, false);
    for (int id = 0; id < 65535; ++id)
        ASSERT_TRUE(root.InsertRect(id, 1, 1, false)) << id;
    std::vector<const GuiRectPack*> pending{&root};
    int leaves = 0;
    while (!pending.empty())
    {
        const GuiRectPack* node = pending.back();
        pending.pop_back();
        if (node->left)
        {
            pending.push_back(node->left.get());
            pending.push_back(node->right.get());
            continue;
        }
        if (node->id < 0)
            continue;
        ++leaves;
        ASSERT_EQ(node->w * node->h, 1u);
        ASSERT_FALSE(taken[node->y * 256 + node->x]) << node->x << "," << node->y;
        taken[node->y * 256 + node->x] = true;
    }
    EXPECT_EQ(leaves, 65535);
    EXPECT_EQ(root.largestFree, 1u);
    EXPECT_TRUE(root.InsertRect(65535, 1, 1, false));
    EXPECT_EQ(root.largestFree, 0u);
    EXPECT_FALSE(root.InsertRect(65536, 1, 1, false));
}

// Mixed sizes, turned and upright, with empty ones among them: after every placement each
// node knows the largest free area below it.
TEST(GuiRectPack, EveryNodeKnowsItsLargestFreeArea)
{
    const uint32_t sizes[][2] = {{40, 10}, {10, 40}, {0, 0},   {64, 3},  {3, 64}, {7, 7},
                                 {0, 5},   {1, 1},   {20, 20}, {64, 64}, {5, 0},  {30, 2}};
    GuiRectPack root(0, 0, 64, 64);
    int id = 0;
    for (int round = 0; round < 4; ++round)
    {
        for (const auto& size : sizes)
        {
            root.InsertRect(id++, size[0], size[1], false);
            ExpectLargestFreeKept(root);
        }
    }
}

} // namespace
} // namespace Mox
