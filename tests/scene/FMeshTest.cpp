/*
 * Checks the mesh editor, which owns an SMesh record that holds a copied vertex format list, a
 * vertex block and an index block. Create sizes the vertex block from the format, which ends at a
 * {0, 0} entry, and sizes the index block from the index kind byte, and it refuses any block over
 * 268435456 bytes. The setters write each component at the offset the format gives it,
 * ConvertVtxFormat repacks the vertices into a new layout, and Stripify is checked to leave the
 * indices as they are. Each test takes the record from GetData and frees it with SMeshRelease.
 */
#include "scene/FMesh.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using Mox::FMesh;
using Mox::SMesh;
using Mox::SVtxFormat;

namespace {

// Entries are {offset, type}: the position (type 1) is at 0, the normal (2) at 12, the colour (3)
// at 24 and the UV set (7) at 28, which gives the 36-byte stride these tests expect.
const SVtxFormat PosNormalColourUv[] = {{0, 1}, {12, 2}, {24, 3}, {28, 7}, {0, 0}};

// memcpy reads a float from bytes that may not be aligned for a direct float load.
float FloatAt(const uint8_t* bytes)
{
    float value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

// Same unaligned read as FloatAt, for index and short values.
template <typename T> T ValueAt(const uint8_t* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

// Makes a record of `vertices` vertices filled with 0xAB, so untouched bytes show.
SMesh* MakeFilled(FMesh& editor, const SVtxFormat* format, unsigned int vertices,
                  char indxKind = 0x12, unsigned int indices = 0)
{
    editor.Create(format, vertices, indxKind, indices);
    SMesh* mesh = editor.GetData();
    // The byte count is computed in size_t, so a large vertex count times the stride does not wrap
    // in unsigned int.
    std::memset(mesh->vertices, 0xAB, size_t(mesh->vtxCount) * mesh->stride);
    return mesh;
}

// An empty range counts as matching.
bool AllBytesAre(const uint8_t* bytes, size_t count, uint8_t value)
{
    for (size_t i = 0; i < count; ++i)
        if (bytes[i] != value)
            return false;
    return true;
}

} // namespace

TEST(FMesh, CreateSizesBlocksFromLayoutAndIndexWidth)
{
    struct Case
    {
        char indxKind;
        size_t indexBytes;
    };
    // Kind 0x12 stores 2 bytes per index, 0x13 stores 4 and 0x11 stores 1, so 30 indices take 60,
    // 120 and 30 bytes. Kinds 0x10 and 0x17 give no index bytes.
    const Case cases[] = {{0x12, 60}, {0x13, 120}, {0x11, 30}, {0x10, 0}, {0x17, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "index byte " << int(c.indxKind));
        FMesh editor;
        editor.Create(PosNormalColourUv, 10, c.indxKind, 30);
        SMesh* mesh = editor.GetData();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->stride, 36u);
        EXPECT_EQ(mesh->vtxCount, 10u);
        EXPECT_EQ(mesh->indxCount, 30u);
        EXPECT_EQ(mesh->indxKind, uint8_t(c.indxKind));
        EXPECT_EQ(editor.GetVtxCount(), 10u);
        EXPECT_EQ(editor.GetIndxCount(), 30u);
        // The sanitizer build catches a block shorter than these sizes.
        std::memset(mesh->vertices, 0, 360);
        ASSERT_NE(mesh->indices, nullptr);
        // For the zero-byte kinds this memset writes nothing, but the indices pointer is still
        // expected to be non-null.
        std::memset(mesh->indices, 0, c.indexBytes);
        // The record holds its own copy of the format list, and the copy includes the terminating
        // entry, which is why five entries are compared.
        ASSERT_NE(mesh->format, PosNormalColourUv);
        EXPECT_EQ(std::memcmp(mesh->format, PosNormalColourUv, 5 * sizeof(SVtxFormat)), 0);
        Mox::SMeshRelease(&mesh);
    }
}

TEST(FMesh, EmptyRecordAndRelease)
{
    // An editor with no record gives zero counts, and its setters and Release do nothing.
    FMesh editor;
    EXPECT_EQ(editor.GetData(), nullptr);
    EXPECT_EQ(editor.GetVtxCount(), 0u);
    EXPECT_EQ(editor.GetIndxCount(), 0u);
    editor.Release(); // nothing to release
    editor.SetPosition(0, 1, 2, 3);
    editor.SetTriangle(0, 1, 2, 3);

    // Create with no arguments makes an all-zero record whose three blocks are null.
    editor.Create();
    SMesh* mesh = editor.GetData();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->format, nullptr);
    EXPECT_EQ(mesh->vertices, nullptr);
    EXPECT_EQ(mesh->indices, nullptr);
    EXPECT_EQ(mesh->vtxCount + mesh->stride + mesh->indxCount + mesh->indxKind, 0u);
    Mox::SMeshRelease(&mesh);

    editor.Create(PosNormalColourUv, 4, 0x12, 6);
    mesh = editor.GetData();
    // Release frees the blocks and zeroes the counts but keeps the record itself, so the caller
    // still has to free it.
    editor.Release();
    EXPECT_EQ(editor.GetData(), mesh) << "the record itself stays";
    EXPECT_EQ(mesh->format, nullptr);
    EXPECT_EQ(mesh->vertices, nullptr);
    EXPECT_EQ(mesh->indices, nullptr);
    EXPECT_EQ(mesh->vtxCount + mesh->stride + mesh->indxCount, 0u);
    Mox::SMeshRelease(&mesh);
}

TEST(FMesh, CreateRefusesBlocksPastTheLimit)
{
    const SVtxFormat colourOnly[] = {{0, 3}, {0, 0}};
    struct Case
    {
        const SVtxFormat* format;
        unsigned int vtxCount;
        char indxKind;
        unsigned int indxCount;
        const char* message;
    };
    // The products exceed 32 bits: 36 × 0xFFFFFFFF is 154618822620 and 4 × 0xFFFFFFFF is
    // 17179869180. The colour-only cases, at 4 × (2^26 + 1) = 268435460, go just past the limit by
    // one element.
    const Case cases[] = {
        {PosNormalColourUv, 0xFFFFFFFFu, 0x12, 3,
         "ERROR: mesh of 154618822620 vertex bytes refused (limit 268435456)\n"},
        {colourOnly, (1u << 26) + 1, 0x12, 3,
         "ERROR: mesh of 268435460 vertex bytes refused (limit 268435456)\n"},
        {colourOnly, 3, 0x13, 0xFFFFFFFFu,
         "ERROR: mesh of 17179869180 index bytes refused (limit 268435456)\n"},
        {colourOnly, 3, 0x13, (1u << 26) + 1,
         "ERROR: mesh of 268435460 index bytes refused (limit 268435456)\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        FMesh editor;
        editor.Create(PosNormalColourUv, 2, 0x12, 3);
        SMesh* earlier = editor.GetData();
        testing::internal::CaptureStdout();
        // A refused Create prints the error and leaves GetData null. It neither frees nor changes
        // the earlier record, so the test frees that record itself.
        editor.Create(c.format, c.vtxCount, c.indxKind, c.indxCount);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(editor.GetData(), nullptr);
        EXPECT_EQ(earlier->vtxCount, 2u) << "the earlier record is left to its owner";
        Mox::SMeshRelease(&earlier);
    }
}

TEST(FMesh, CreateAcceptsABlockOfExactlyTheLimit)
{
    const SVtxFormat colourOnly[] = {{0, 3}, {0, 0}};
    FMesh editor;
    testing::internal::CaptureStdout();
    // 4 index bytes × 2^26 is exactly 268435456, so the limit is inclusive and Create prints
    // nothing.
    editor.Create(colourOnly, 1, 0x13, 1u << 26);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    SMesh* mesh = editor.GetData();
    ASSERT_NE(mesh, nullptr);
    // 2^26 indices hold 22369621 whole triangles, so triangle 22369620 writes the last three whole
    // index slots near the end of the block.
    editor.SetTriangle((1u << 26) / 3 - 1, 1, 2, 3); // the last whole triangle
    Mox::SMeshRelease(&mesh);
}

TEST(FMesh, SettersWriteAtTheirComponent)
{
    FMesh editor;
    SMesh* mesh = MakeFilled(editor, PosNormalColourUv, 3);
    editor.SetPosition(1, 1.5f, -2, 3);
    editor.SetNormal(1, 0, 1, 0);
    editor.SetColor(1, 10, 20, 30, 40);
    editor.SetUv(1, 0.25f, 0.75f, 0);

    // Vertex 1 starts at byte 36. The position floats are at 0, 4 and 8, the normal at 12 to 20,
    // the colour bytes at 24 to 27 and the UV floats at 28 and 32.
    const uint8_t* vertex = mesh->vertices + 36;
    EXPECT_EQ(FloatAt(vertex + 0), 1.5f);
    EXPECT_EQ(FloatAt(vertex + 4), -2.0f);
    EXPECT_EQ(FloatAt(vertex + 8), 3.0f);
    EXPECT_EQ(FloatAt(vertex + 12), 0.0f);
    EXPECT_EQ(FloatAt(vertex + 16), 1.0f);
    EXPECT_EQ(FloatAt(vertex + 20), 0.0f);
    EXPECT_EQ(vertex[24], 10);
    EXPECT_EQ(vertex[25], 20);
    EXPECT_EQ(vertex[26], 30);
    EXPECT_EQ(vertex[27], 40);
    EXPECT_EQ(FloatAt(vertex + 28), 0.25f);
    EXPECT_EQ(FloatAt(vertex + 32), 0.75f);
    EXPECT_TRUE(AllBytesAre(mesh->vertices, 36, 0xAB)) << "vertex 0 untouched";
    EXPECT_TRUE(AllBytesAre(mesh->vertices + 72, 36, 0xAB)) << "vertex 2 untouched";
    Mox::SMeshRelease(&mesh);
}

TEST(FMesh, SettersSkipComponentsTheVerticesDoNotCarry)
{
    // Without a type-2 entry the vertex has a 16-byte stride and SetNormal has nowhere to write.
    const SVtxFormat noNormal[] = {{0, 1}, {12, 3}, {0, 0}};
    // An offset of -1 marks a component that is listed but not stored.
    const SVtxFormat absentNormal[] = {{0, 1}, {12, 3}, {-1, 2}, {0, 0}};
    // Out of order: the normal would reach past the 16-byte vertex.
    const SVtxFormat outOfOrder[] = {{8, 2}, {0, 1}, {12, 3}, {0, 0}};
    for (const SVtxFormat* format : {noNormal, absentNormal, outOfOrder})
    {
        FMesh editor;
        SMesh* mesh = MakeFilled(editor, format, 2);
        const size_t bytes = size_t(mesh->vtxCount) * mesh->stride;
        editor.SetNormal(1, 1, 2, 3);
        EXPECT_TRUE(AllBytesAre(mesh->vertices, bytes, 0xAB));
        Mox::SMeshRelease(&mesh);
    }
}

TEST(FMesh, SetUvPicksTheSetAcrossEncodings)
{
    // Set 0 is not carried, set 1 is floats, set 2 signed bytes, set 3 shorts.
    const SVtxFormat uvSets[] = {{0, 1}, {-1, 7}, {12, 7}, {20, 11}, {22, 15}, {0, 0}};
    // The trailing -1 entry becomes UV set 3.
    const SVtxFormat absentLast[] = {{0, 1}, {12, 7}, {20, 11}, {22, 15}, {-1, 7}, {0, 0}};
    struct Case
    {
        unsigned char set;
        float u, v;
        size_t offset; // 0: nothing written
        std::vector<uint8_t> expected;
    };
    auto bytesOf = [](auto first, auto second) {
        std::vector<uint8_t> bytes(2 * sizeof(first));
        std::memcpy(bytes.data(), &first, sizeof(first));
        std::memcpy(bytes.data() + sizeof(first), &second, sizeof(second));
        return bytes;
    };
    // Set 2 scales by 127 and truncates toward zero, so -0.5 gives -63 and 0.999 gives 126. Values
    // outside the range clamp to 127 or -128, and NaN stores 0. Set 3 scales by 32767: 0.5 gives
    // 16383, and ±2 clamps to 32767 and -32768. Set 0 is absent and set 4 does not exist, so both
    // write nothing.
    const Case cases[] = {
        {0, 0.5f, 0.5f, 0, {}},
        {1, 0.5f, -1.0f, 12, bytesOf(0.5f, -1.0f)},
        {2, 1.0f, -0.5f, 20, bytesOf(int8_t(127), int8_t(-63))},
        {2, 0.999f, -0.999f, 20, bytesOf(int8_t(126), int8_t(-126))},
        {2, 3.0f, -3.0f, 20, bytesOf(int8_t(127), int8_t(-128))},
        {2, NAN, 0.0f, 20, bytesOf(int8_t(0), int8_t(0))},
        {3, 0.5f, -1.0f, 22, bytesOf(int16_t(16383), int16_t(-32767))},
        {3, 2.0f, -2.0f, 22, bytesOf(int16_t(32767), int16_t(-32768))},
        {4, 0.5f, 0.5f, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "set " << int(c.set) << " u " << c.u << " v " << c.v);
        FMesh editor;
        SMesh* mesh = MakeFilled(editor, uvSets, 2);
        editor.SetUv(1, c.u, c.v, c.set);
        const uint8_t* vertex = mesh->vertices + mesh->stride;
        // When nothing is written both vertices are checked. When something is written only vertex
        // 0 is checked, as the untouched neighbour.
        if (c.offset == 0)
        {
            EXPECT_TRUE(AllBytesAre(mesh->vertices, 2 * mesh->stride, 0xAB));
        }
        else
        {
            EXPECT_EQ(
                std::vector<uint8_t>(vertex + c.offset, vertex + c.offset + c.expected.size()),
                c.expected);
            EXPECT_TRUE(AllBytesAre(mesh->vertices, mesh->stride, 0xAB));
        }
        Mox::SMeshRelease(&mesh);
    }

    // An absent last set counts as a set but is not written.
    FMesh editor;
    SMesh* mesh = MakeFilled(editor, absentLast, 1);
    editor.SetUv(0, 0.5f, 0.5f, 3);
    EXPECT_TRUE(AllBytesAre(mesh->vertices, mesh->stride, 0xAB));
    Mox::SMeshRelease(&mesh);
}

TEST(FMesh, SetTriangleTruncatesToTheIndexWidth)
{
    struct Case
    {
        char indxKind;
        std::vector<uint32_t> stored; // triangle 1, corners 0 to 2
    };
    // The corners 300, 2 and 70000 are cut to the index width: 300 mod 256 is 44, 70000 mod 256 is
    // 112, and 70000 mod 65536 is 4464.
    const Case cases[] = {
        {0x11, {44, 2, 112}},
        {0x12, {300, 2, 4464}},
        {0x13, {300, 2, 70000}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "index byte " << int(c.indxKind));
        FMesh editor;
        editor.Create(PosNormalColourUv, 1, c.indxKind, 6);
        SMesh* mesh = editor.GetData();
        const unsigned int width = Mox::GetIndexSize(mesh->indxKind);
        std::memset(mesh->indices, 0xCD, 6 * width);
        editor.SetTriangle(1, 300, 2, 70000);
        for (size_t corner = 0; corner < 3; ++corner)
        {
            // Triangle 1 takes index slots 3 to 5.
            const uint8_t* at = mesh->indices + (3 + corner) * width;
            const uint32_t value = width == 1   ? *at
                                   : width == 2 ? ValueAt<uint16_t>(at)
                                                : ValueAt<uint32_t>(at);
            EXPECT_EQ(value, c.stored[corner]) << "corner " << corner;
        }
        EXPECT_TRUE(AllBytesAre(mesh->indices, 3 * width, 0xCD)) << "triangle 0 untouched";
        Mox::SMeshRelease(&mesh);
    }

    FMesh editor;
    // Kind 0x10 gives the record no index bytes, and SetTriangle must not write past them.
    editor.Create(PosNormalColourUv, 1, 0x10, 6);
    editor.SetTriangle(1, 1, 2, 3); // no index bytes: nothing to write
    SMesh* mesh = editor.GetData();
    Mox::SMeshRelease(&mesh);
}

TEST(FMesh, ConvertVtxFormatMovesKeepsAndDropsComponents)
{
    const SVtxFormat positionColour[] = {{0, 1}, {12, 3}, {0, 0}};
    const SVtxFormat colourUvPosition[] = {{0, 3}, {4, 7}, {12, 1}, {0, 0}};
    const SVtxFormat colourOnly[] = {{0, 3}, {0, 0}};

    FMesh editor;
    editor.Create(positionColour, 2, 0x12, 0);
    for (unsigned int vertex = 0; vertex < 2; ++vertex)
    {
        editor.SetPosition(vertex, float(vertex), 2, 3);
        editor.SetColor(vertex, 1, 2, 3, uint8_t(vertex));
    }
    SMesh* mesh = editor.GetData();

    // Components found in both layouts move to their new offsets, so the new 24-byte stride is 4
    // bytes of colour, 8 of UV and 12 of position. The record pointer stays the same.
    editor.ConvertVtxFormat(colourUvPosition);
    ASSERT_EQ(editor.GetData(), mesh);
    EXPECT_EQ(mesh->stride, 24u);
    EXPECT_EQ(std::memcmp(mesh->format, colourUvPosition, sizeof(colourUvPosition)), 0);
    for (unsigned int vertex = 0; vertex < 2; ++vertex)
    {
        SCOPED_TRACE(testing::Message() << "vertex " << vertex);
        const uint8_t* at = mesh->vertices + vertex * 24;
        EXPECT_EQ(at[0], 1);
        // The colour's fourth byte still holds the vertex number set above.
        EXPECT_EQ(at[3], vertex);
        EXPECT_EQ(FloatAt(at + 12), float(vertex));
        // The position's z float lands at 12 + 8.
        EXPECT_EQ(FloatAt(at + 20), 3.0f);
    }

    editor.ConvertVtxFormat(colourOnly);
    EXPECT_EQ(mesh->stride, 4u);
    // Byte 7 is vertex 1's fourth colour byte, which was set to 1.
    EXPECT_EQ(mesh->vertices[4 + 3], 1) << "colour kept, position dropped";
    // The new format list is copied with its terminator, which here is entry 1.
    EXPECT_EQ(mesh->format[1].type, 0);
    Mox::SMeshRelease(&mesh);
}

TEST(FMesh, ConvertVtxFormatKeepsTextureSetsApart)
{
    // UV sets are matched by their order among the type-7 entries, so set 1 moves from offset 8 to
    // offset 20 even though a position entry now sits between the two sets.
    const SVtxFormat twoSets[] = {{0, 7}, {8, 7}, {0, 0}};
    const SVtxFormat swappedRoom[] = {{0, 7}, {8, 1}, {20, 7}, {0, 0}};
    FMesh editor;
    editor.Create(twoSets, 1, 0x12, 0);
    editor.SetUv(0, 1, 2, 0);
    editor.SetUv(0, 3, 4, 1);
    SMesh* mesh = editor.GetData();
    editor.ConvertVtxFormat(swappedRoom);
    EXPECT_EQ(FloatAt(mesh->vertices + 0), 1.0f);
    EXPECT_EQ(FloatAt(mesh->vertices + 4), 2.0f);
    EXPECT_EQ(FloatAt(mesh->vertices + 20), 3.0f);
    EXPECT_EQ(FloatAt(mesh->vertices + 24), 4.0f);
    Mox::SMeshRelease(&mesh);
}

TEST(FMesh, ConvertVtxFormatRefusesAHugeVertexBlock)
{
    // A record as a file could describe it: many small vertices.
    SMesh* mesh = new SMesh();
    mesh->format = new SVtxFormat[2]{{0, 3}, {0, 0}};
    mesh->stride = 4;
    // 2^26 vertices × the 36-byte target stride come to 2415919104 bytes, which is past the limit.
    mesh->vtxCount = 1u << 26;
    FMesh editor;
    // The record is attached through the public member, the way a loaded file would be.
    editor.record = mesh;
    testing::internal::CaptureStdout();
    // When refused, the editor prints the error and lets go of the record without changing its
    // stride or format.
    editor.ConvertVtxFormat(PosNormalColourUv);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: mesh of 2415919104 vertex bytes refused (limit 268435456)\n");
    EXPECT_EQ(editor.GetData(), nullptr);
    EXPECT_EQ(mesh->stride, 4u) << "the record is left as it was";
    EXPECT_EQ(mesh->format[0].type, 3);
    Mox::SMeshRelease(&mesh);
}

TEST(FMesh, StripifyChangesNothing)
{
    FMesh editor;
    editor.Create(PosNormalColourUv, 3, 0x12, 3);
    SMesh* mesh = editor.GetData();
    editor.SetTriangle(0, 0, 1, 2);
    editor.Stripify();
    EXPECT_EQ(editor.GetData(), mesh);
    EXPECT_EQ(mesh->indxCount, 3u);
    // With 2-byte indices, bytes 4 and 5 hold the third corner of triangle 0.
    EXPECT_EQ(ValueAt<uint16_t>(mesh->indices + 4), 2u);
    Mox::SMeshRelease(&mesh);
}
