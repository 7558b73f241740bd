/*
 * Tests the free functions that read vertex layouts and mesh data. A layout is an array of
 * (offset, type) pairs ended by {0, 0}. The type decides the component's size, the last pair sets
 * the stride, and FindVtxComponent looks up the n-th component of a type. Meshes are built with
 * FMesh: Create with a layout, a vertex count and an index format, then set positions. GetData
 * hands out an SMesh, which the test must free with SMeshRelease.
 */
#include "scene/SMesh.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "scene/FMesh.h"

using Mox::FMesh;
using Mox::SMesh;
using Mox::SVtxFormat;

namespace {

// Offsets 0, 12, 24 and 28 with types whose sizes are 12, 12, 4 and 8 pack a 36-byte vertex with
// no gaps.
const SVtxFormat PosNormalColourUv[] = {{0, 1}, {12, 2}, {24, 3}, {28, 7}, {0, 0}};
const SVtxFormat PositionOnly[] = {{0, 1}, {0, 0}};
const SVtxFormat ColourOnly[] = {{0, 3}, {0, 0}};

// A mesh of the given layout whose positions are `positions` (x, y, z each).
SMesh* MakeMesh(const SVtxFormat* format, std::initializer_list<float> positions)
{
    FMesh editor;
    // Three floats per vertex; a trailing one or two floats would be dropped.
    const unsigned int count = static_cast<unsigned int>(positions.size() / 3);
    // 0x12 is the index format that GetIndexSize reads as two-byte indices, and no indices are
    // asked for.
    editor.Create(format, count, 0x12, 0);
    const float* xyz = positions.begin();
    for (unsigned int vertex = 0; vertex < count; ++vertex, xyz += 3)
        editor.SetPosition(vertex, xyz[0], xyz[1], xyz[2]);
    return editor.GetData();
}

} // namespace

TEST(SMesh, ComponentSizes)
{
    struct Case
    {
        int type;
        unsigned int size;
    };
    // Any type code missing from the size table gives 0, which is why 0, 27, 127, 200 and 255 all
    // do. The last two pass through char, which may be signed.
    const Case cases[] = {{1, 12},  {2, 12},  {3, 4},   {7, 8},   {11, 2}, {15, 4}, {4, 12},
                          {21, 12}, {17, 8},  {9, 16},  {22, 16}, {10, 1}, {23, 1}, {14, 2},
                          {24, 2},  {12, 3},  {25, 3},  {16, 6},  {6, 4},  {26, 4}, {0, 0},
                          {27, 0},  {127, 0}, {200, 0}, {255, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        EXPECT_EQ(Mox::GetVtxComponentSize(static_cast<char>(c.type)), c.size);
    }
}

TEST(SMesh, StrideFromLastPair)
{
    const SVtxFormat terminatorOnly[] = {{0, 0}};
    // Type 30 has no size, so the walk stops there: stride 0 + 12 = 12 from the one pair counted.
    const SVtxFormat endsAtUnknownType[] = {{0, 1}, {12, 30}, {16, 3}, {0, 0}};
    // Offsets are unsigned bytes: 200 is not -56.
    const SVtxFormat wideVertex[] = {{0, 1}, {static_cast<int8_t>(200), 3}, {0, 0}};
    struct Case
    {
        const char* name;
        const SVtxFormat* format;
        unsigned int stride;
        unsigned int count;
    };
    // Stride is the last counted pair's offset plus its size: 28 + 8 = 36 for four pairs.
    const Case cases[] = {
        {"four components", PosNormalColourUv, 36, 4},
        {"terminator only", terminatorOnly, 0, 0},
        {"null", nullptr, 0, 0},
        {"type without size ends it", endsAtUnknownType, 12, 1},
        {"offset above 127", wideVertex, 204, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Preset to 99 so the empty and null cases show that both outputs are written as 0.
        unsigned int stride = 99;
        unsigned int count = 99;
        Mox::GetVtxStride(c.format, stride, count);
        EXPECT_EQ(stride, c.stride);
        EXPECT_EQ(count, c.count);
    }
}

TEST(SMesh, IndexSizeFromLowBits)
{
    EXPECT_EQ(Mox::GetIndexSize(0x11), 1u);
    EXPECT_EQ(Mox::GetIndexSize(0x12), 2u);
    EXPECT_EQ(Mox::GetIndexSize(0x23), 4u);
    EXPECT_EQ(Mox::GetIndexSize(0x10), 0u);
    EXPECT_EQ(Mox::GetIndexSize(0x14), 0u);
}

TEST(SMesh, FindComponentSkipsWhatVerticesDoNotCarry)
{
    // An offset of -1 marks a component the vertices do not carry, so it is never found.
    const SVtxFormat twoUvSets[] = {{0, 7}, {8, 7}, {-1, 3}, {0, 0}};
    EXPECT_EQ(Mox::FindVtxComponent(twoUvSets, 16, 7, 0), 0);
    EXPECT_EQ(Mox::FindVtxComponent(twoUvSets, 16, 7, 1), 8);
    EXPECT_EQ(Mox::FindVtxComponent(twoUvSets, 16, 7, 2), -1);
    EXPECT_EQ(Mox::FindVtxComponent(twoUvSets, 16, 3, 0), -1) << "offset -1";
    EXPECT_EQ(Mox::FindVtxComponent(twoUvSets, 16, 1, 0), -1) << "no such type";
    // With a 15-byte stride, the second set at offset 8 ends at 8 + 8 = 16 and no longer fits.
    EXPECT_EQ(Mox::FindVtxComponent(twoUvSets, 15, 7, 1), -1) << "reaches past the vertex";
    EXPECT_EQ(Mox::FindVtxComponent(nullptr, 16, 7, 0), -1);
}

TEST(SMesh, AxisAlignedBoundsOfPositions)
{
    // Positions (1,-2,3), (-4,5,0.5) and (2,0,-6) give minimum x, y, z of -4, -2, -6 and maximum
    // x, y, z of 2, 5, 3, in that output order.
    SMesh* mesh = MakeMesh(PosNormalColourUv, {1, -2, 3, -4, 5, 0.5f, 2, 0, -6});
    float bounds[6] = {};
    Mox::SMeshGetABB(mesh, bounds[0], bounds[1], bounds[2], bounds[3], bounds[4], bounds[5]);
    const float expected[6] = {-4, -2, -6, 2, 5, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(bounds[i], expected[i]) << "output " << i;
    Mox::SMeshRelease(&mesh);
}

TEST(SMesh, BoundsLeaveOutputsWithoutPositions)
{
    FMesh editor;
    // A layout with no position component, like a mesh with no vertices, leaves the outputs as
    // they were, so they are preset to 7.
    editor.Create(ColourOnly, 2, 0x12, 0);
    SMesh* colours = editor.GetData();
    SMesh* empty = MakeMesh(PositionOnly, {});
    for (SMesh* mesh : {colours, empty})
    {
        float bounds[6] = {7, 7, 7, 7, 7, 7};
        Mox::SMeshGetABB(mesh, bounds[0], bounds[1], bounds[2], bounds[3], bounds[4], bounds[5]);
        for (float value : bounds)
            EXPECT_EQ(value, 7.0f);
    }
    Mox::SMeshRelease(&colours);
    Mox::SMeshRelease(&empty);
}

TEST(SMesh, BoundingSphere)
{
    SMesh* pair = MakeMesh(PositionOnly, {0, 0, 0, 2, 0, 0});
    SMesh* first = MakeMesh(PositionOnly, {2, 0, 0});
    SMesh* second = MakeMesh(PosNormalColourUv, {4, 0, 0});
    SMesh* empty = MakeMesh(PositionOnly, {});
    struct Case
    {
        const char* name;
        std::vector<const SMesh*> meshes;
        float x, y, z, r;
    };
    // For the single pair, the mean of (0,0,0) and (2,0,0) is (1,0,0), and each point is 1 from
    // it.
    const Case cases[] = {
        {"one mesh: mean", {pair}, 1, 0, 0, 1},
        // (0 + 2) / 1 = 2, then (2 + 4) / 1 = 6; the farthest position is 4 away.
        {"two meshes: sums divided per mesh", {first, second}, 6, 0, 0, 4},
        {"no meshes", {}, 0, 0, 0, 0},
        {"a mesh without vertices is skipped", {empty, pair}, 1, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Mox::SSphere sphere =
            Mox::SMeshGetBS(c.meshes.data(), static_cast<unsigned int>(c.meshes.size()));
        EXPECT_FLOAT_EQ(sphere.x, c.x);
        EXPECT_FLOAT_EQ(sphere.y, c.y);
        EXPECT_FLOAT_EQ(sphere.z, c.z);
        EXPECT_FLOAT_EQ(sphere.r, c.r);
    }
    for (SMesh* mesh : {pair, first, second, empty})
        Mox::SMeshRelease(&mesh);
}

TEST(SMesh, ReleaseFreesAndClears)
{
    SMesh* mesh = nullptr;
    // Releasing through a null pointer is allowed and leaves it null.
    Mox::SMeshRelease(&mesh);
    EXPECT_EQ(mesh, nullptr);

    mesh = MakeMesh(PositionOnly, {1, 2, 3});
    Mox::SMeshRelease(&mesh);
    EXPECT_EQ(mesh, nullptr);
    Mox::SMeshRelease(&mesh); // a second call is harmless
    EXPECT_EQ(mesh, nullptr);
}
