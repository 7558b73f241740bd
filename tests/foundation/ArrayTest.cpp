/*
 * Tests for the Array template, checked through its public length, size and data fields. A new
 * array already has room for one element. Add grows either by doubling or by one slot, chosen by
 * the second template argument. SetSize sets the capacity exactly and drops elements past it, and
 * Remove takes out the first match. Several cases pass Add a value that lives inside the block the
 * growth replaces, and others check that removing from either end of a doubling array slides its
 * data pointer instead of moving elements.
 */
#include "foundation/Array.h"
#include "foundation/CString.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Mox::Array;
using Mox::CString;

// A plain two-int struct that lets the own-element Add case run with a trivially copyable type as
// well as with CString.
struct Point
{
    int x;
    int y;
};

// Prints each element with std::to_string followed by one space, so every non-empty result ends in
// a space and an empty array gives an empty string.
template <typename T, bool grow, bool move> std::string Joined(const Array<T, grow, move>& array)
{
    std::string joined;
    for (uint32_t index = 0; index < array.length; ++index)
        joined += std::to_string(array.data[index]) + " ";
    return joined;
}

TEST(Array, StartsWithRoomForOne)
{
    // Even before any Add the array owns a block: data is non-null and size is 1, so the first Add
    // needs no growth.
    const Array<int, false, false> array;
    EXPECT_NE(array.data, nullptr);
    EXPECT_EQ(array.length, 0u);
    EXPECT_EQ(array.size, 1u);
}

// Five adds from a capacity of one. Growing by one keeps size equal to length after every Add and
// ends at 5, while doubling goes 1, 2, 4, 8 and ends with three spare slots.
TEST(Array, GrowthFlagChoosesDoublingOrOneMore)
{
    Array<int, false, false> byOne;
    Array<int, true, true> doubling;
    for (int value = 0; value < 5; ++value)
    {
        byOne.Add(value);
        doubling.Add(value);
        EXPECT_EQ(byOne.size, byOne.length);
    }
    EXPECT_EQ(byOne.size, 5u);
    EXPECT_EQ(doubling.size, 8u);
    EXPECT_EQ(Joined(byOne), "0 1 2 3 4 ");
    EXPECT_EQ(Joined(doubling), "0 1 2 3 4 ");
}

TEST(Array, StringElementsSurviveGrowthAndShrinking)
{
    Array<CString, false, false> names;
    for (const char* name : {"alpha", "beta", "gamma", "delta"})
        names.Add(CString(name));
    // Raising the capacity past the length must carry the four strings through the new block
    // intact while length stays 4.
    names.SetSize(8);
    EXPECT_EQ(names.length, 4u);
    EXPECT_TRUE(names.data[2].IsEqual("gamma"));
    // Spare slots hold empty strings, not garbage.
    EXPECT_EQ(names.data[7].length, 0u);
    EXPECT_EQ(names.data[7].data[0], '\0');
    // Shrinking below the length truncates: length and size both become 2 and the later strings
    // are dropped.
    names.SetSize(2);
    EXPECT_EQ(names.length, 2u);
    EXPECT_EQ(names.size, 2u);
    EXPECT_TRUE(names.data[0].IsEqual("alpha"));
    EXPECT_TRUE(names.data[1].IsEqual("beta"));
}

TEST(Array, AddOfOwnElementWhileGrowing)
{
    // The argument lives in the block that the growth frees.
    Array<CString, false, false> names;
    names.Add(CString("first"));
    // Length and size are both 1 here, so this Add must grow while its argument still refers to
    // data[0] in the old block; the next Add does the same at size 2.
    names.Add(names.data[0]);
    names.Add(names.data[1]);
    ASSERT_EQ(names.length, 3u);
    EXPECT_TRUE(names.data[2].IsEqual("first"));

    Array<Point, true, true> points;
    points.Add(Point{1, 2});
    points.Add(points.data[0]);
    points.Add(points.data[1]);
    ASSERT_EQ(points.length, 3u);
    // The doubling array grows 1, 2, 4 over these three adds, while its copies of the point stay
    // intact.
    EXPECT_EQ(points.size, 4u);
    EXPECT_EQ(points.data[2].x, 1);
    EXPECT_EQ(points.data[2].y, 2);
}

TEST(Array, RemoveTakesOutFirstMatchAndShrinks)
{
    struct Case
    {
        const char* name;
        int removed;
        const char* expected;
        uint32_t size;
    };
    // From {1, 2, 3, 1} at size 4, a removal leaves size 3, equal to the new length, and only the
    // first 1 goes; an absent value changes neither contents nor size.
    const Case cases[] = {
        {"middle", 2, "1 3 1 ", 3},
        {"first match only", 1, "2 3 1 ", 3},
        {"last", 3, "1 2 1 ", 3},
        {"absent", 9, "1 2 3 1 ", 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Array<int, false, false> values;
        for (int value : {1, 2, 3, 1})
            values.Add(value);
        values.Remove(c.removed);
        EXPECT_EQ(Joined(values), c.expected);
        EXPECT_EQ(values.size, c.size);
    }
}

TEST(Array, RemoveFromDoublingArrayKeepsItsBlock)
{
    Array<CString, true, false> names;
    for (const char* name : {"a", "b", "c", "d"})
        names.Add(CString(name));
    // Kept to measure where data points after each removal.
    const CString* block = names.data;
    // Strings compare by their buffers here, so the element itself is what matches.
    // Near the front, the elements before it move up and the start moves with them.
    names.Remove(names.data[1]);
    ASSERT_EQ(names.length, 3u);
    // The start moved forward one slot, and size counts from the new start, so it drops from 4 to
    // 3 without a new block.
    EXPECT_EQ(names.data, block + 1);
    EXPECT_EQ(names.size, 3u);
    // Near the back, the elements after it move down.
    names.Remove(names.data[2]);
    ASSERT_EQ(names.length, 2u);
    EXPECT_EQ(names.data, block + 1);
    EXPECT_TRUE(names.data[0].IsEqual("a"));
    EXPECT_TRUE(names.data[1].IsEqual("c"));
    // The freed slots are spare ones again: empty strings, not stale copies.
    EXPECT_EQ(block[0].length, 0u);
    EXPECT_EQ(names.data[2].length, 0u);
    names.Add(CString("e"));
    names.Add(CString("f"));
    ASSERT_EQ(names.length, 4u);
    // Size stayed 3 through the back removal, so e fills the last slot and f doubles the capacity
    // to 6.
    EXPECT_EQ(names.size, 6u);
    EXPECT_TRUE(names.data[2].IsEqual("e"));
    EXPECT_TRUE(names.data[3].IsEqual("f"));

    Array<int, true, true> values;
    for (int value : {1, 2, 3, 1})
        values.Add(value);
    // On an int doubling array Remove also takes only the first 1, and the absent 9 leaves the
    // contents as they were.
    values.Remove(1);
    EXPECT_EQ(Joined(values), "2 3 1 ");
    values.Remove(9);
    EXPECT_EQ(Joined(values), "2 3 1 ");
    values.Add(4);
    values.Add(5);
    EXPECT_EQ(Joined(values), "2 3 1 4 5 ");
}

// Emptying a doubling array from either end moves no element and makes no block: each
// removal costs the same however long the array is.
TEST(Array, EmptyingADoublingArrayFromEitherEndMovesNothing)
{
    int nodes[8] = {};
    for (const bool fromFront : {true, false})
    {
        SCOPED_TRACE(fromFront ? "from the front" : "from the back");
        Array<int*, true, false> children;
        for (int& node : nodes)
            children.Add(&node);
        for (int removed = 0; removed < 8; ++removed)
        {
            // From the front this is always the current first element, from the back the current
            // last.
            int* const gone = fromFront ? &nodes[removed] : &nodes[7 - removed];
            // Where each element that stays lies before the removal.
            std::vector<int* const*> slots;
            for (uint32_t index = 0; index < children.length; ++index)
                if (children.data[index] != gone)
                    slots.push_back(&children.data[index]);
            children.Remove(gone);
            ASSERT_EQ(children.length, uint32_t(7 - removed));
            for (uint32_t index = 0; index < children.length; ++index)
            {
                // Every survivor keeps the address it had before the removal, so nothing was
                // shifted or reallocated.
                EXPECT_EQ(&children.data[index], slots[index]);
                // Survivors stay in order: from the front they start at nodes[removed + 1], from
                // the back at nodes[0].
                EXPECT_EQ(children.data[index], &nodes[(fromFront ? removed + 1 : 0) + index]);
            }
        }
        // The emptied array must still accept an Add and put the value first.
        children.Add(&nodes[0]);
        EXPECT_EQ(children.data[0], &nodes[0]);
    }
}

TEST(Array, RemoveOfOnlyElementLeavesNoRoomThenAddGrows)
{
    int node = 0;
    Array<int*, false, false> children;
    children.Add(&node);
    children.Remove(children.data[0]);
    EXPECT_EQ(children.length, 0u);
    // Removing the only element of a grow-by-one array leaves no room at all, so the next Add has
    // to grow from size 0.
    EXPECT_EQ(children.size, 0u);
    children.Add(&node);
    EXPECT_EQ(children.length, 1u);
    EXPECT_EQ(children.size, 1u);
    EXPECT_EQ(children.data[0], &node);

    Array<uint32_t, true, true> doubling;
    doubling.Add(7);
    doubling.Remove(7);
    doubling.Add(8);
    // The doubling array also ends at size 1 after its only element is removed and a new one
    // added.
    EXPECT_EQ(doubling.size, 1u);
    EXPECT_EQ(doubling.data[0], 8u);
}

TEST(Array, ClearLeavesRoomForOne)
{
    Array<CString, false, false> names;
    names.Add(CString("a"));
    names.Add(CString("b"));
    names.Clear();
    EXPECT_EQ(names.length, 0u);
    // Unlike removing the last element, Clear keeps room for one, as a new array has.
    EXPECT_EQ(names.size, 1u);
    names.Add(CString("c"));
    EXPECT_TRUE(names.data[0].IsEqual("c"));
}

TEST(Array, SetSizeGivesExactCapacity)
{
    Array<uint16_t, false, true> kinds;
    kinds.SetSize(3);
    EXPECT_EQ(kinds.size, 3u);
    EXPECT_EQ(kinds.length, 0u);
    for (uint16_t kind : {10, 20, 30})
        kinds.Add(kind);
    EXPECT_EQ(kinds.size, 3u);

    const uint16_t* before = kinds.data;
    // Asking for the capacity it already has keeps the same block.
    kinds.SetSize(3);
    EXPECT_EQ(kinds.data, before);

    kinds.SetSize(2);
    EXPECT_EQ(Joined(kinds), "10 20 ");
    // SetSize(0) leaves no room at all, and a later Add still grows from nothing.
    kinds.SetSize(0);
    EXPECT_EQ(kinds.length, 0u);
    EXPECT_EQ(kinds.size, 0u);
    kinds.Add(40);
    EXPECT_EQ(Joined(kinds), "40 ");
}

} // namespace
