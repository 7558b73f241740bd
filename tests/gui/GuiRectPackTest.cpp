#include "gui/GuiRectPack.h"

#include <gtest/gtest.h>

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
        {20, 20, 20, 20, true, false},
        {20, 100, 101, 20, false, false}, // fits neither way
        {20, 100, 30, 30, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " into " << c.nodeW << " x "
                                        << c.nodeH);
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

} // namespace
} // namespace Mox
