/*
 * Checks how GLSubmesh turns mesh records into GL draws. MakeRecord builds a four-vertex quad
 * record through FMesh with any layout of (offset, type) pairs and any index kind. The tests pass
 * such records to GLSubmesh's static decoders and checks, and to GLRenderManager::CreateMesh,
 * which keeps only the records that pass CheckRecord and prints one line for each record it leaves
 * out. They also render records inside a headless GL fixture and read back its pixels and
 * client-array switches. Each draw test makes its own submesh and drops it again, so a record
 * lives for one Draw call only.
 */
#include "render/gl/GLSubmesh.h"
#include "app/GLFixedState.h"
#include "render/gl/GLRenderManager.h"
#include "render/gl/GLTexture.h"
#include "scene/FMesh.h"
#include "scene/FTexture.h"
#include "scene/Mesh.h"
#include "support/FlatColorMaterial.h"
#include "support/HeadlessGLFixture.h"
#include "support/Rgba.h"
#include "support/TestQuadRecord.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace Mox {
namespace {

using TestSupport::Rgba;

// A record of the given layout whose vertices are the corners (x0, y0), (x1, y0), (x0, y1),
// (x1, y1) with texture coordinates u, v of -1 or 1 at the low and high side (scaled by
// `uvScale`), colour `rgba` where the layout has one, and the given indices.
SMesh* MakeRecord(std::vector<SVtxFormat> format, uint8_t indxKind,
                  const std::vector<unsigned>& indices, float x0 = -1, float y0 = -1, float x1 = 1,
                  float y1 = 1, float uvScale = 1, Rgba rgba = {255, 255, 255, 255})
{
    // The caller's pairs are passed on with a {0, 0} pair after them. The layout vector is taken
    // by value, so the caller's copy is left untouched.
    format.push_back({0, 0});
    FMesh editor;
    editor.Create(format.data(), 4, char(indxKind), unsigned(indices.size()));
    for (unsigned vertex = 0; vertex < 4; ++vertex)
    {
        // Bit 0 of the vertex number picks the high x side and bit 1 the high y side. So vertex 0
        // is (x0, y0), 1 is (x1, y0), 2 is (x0, y1) and 3 is (x1, y1), the order that kTriangles
        // and kStrip rely on.
        const bool high[2] = {(vertex & 1) != 0, (vertex & 2) != 0};
        editor.SetPosition(vertex, high[0] ? x1 : x0, high[1] ? y1 : y0, 0);
        // Normal and colour are set whatever the layout holds. All three texture sets get the same
        // coordinates: -uvScale on the low side and uvScale on the high side.
        editor.SetNormal(vertex, 0, 0, 1);
        editor.SetColor(vertex, rgba[0], rgba[1], rgba[2], rgba[3]);
        for (unsigned char set = 0; set < 3; ++set)
            editor.SetUv(vertex, high[0] ? uvScale : -uvScale, high[1] ? uvScale : -uvScale, set);
    }
    SMesh* record = editor.GetData();
    // The index width comes from the index kind, so one list of unsigned values can fill 1-, 2- or
    // 4-byte index arrays. Values are narrowed without any check: 300 written as an 8-bit index
    // would become 44.
    const unsigned indexSize = GetIndexSize(indxKind);
    for (size_t position = 0; position < indices.size(); ++position)
    {
        if (indexSize == 1)
        {
            record->indices[position] = uint8_t(indices[position]);
        }
        else if (indexSize == 2)
        {
            // Wider indices are copied byte by byte with memcpy, so the write needs no alignment
            // of the index storage.
            const uint16_t index = uint16_t(indices[position]);
            std::memcpy(record->indices + position * 2, &index, 2);
        }
        else
        {
            std::memcpy(record->indices + position * 4, &indices[position], 4);
        }
    }
    return record;
}

// Two triangles, (0, 1, 2) and (2, 1, 3), cover the quad. kStrip covers the same quad as a
// four-vertex strip.
const std::vector<unsigned> kTriangles = {0, 1, 2, 2, 1, 3};
const std::vector<unsigned> kStrip = {0, 1, 2, 3};

// The table shows the high nibble choosing the primitive (1 triangles, 2 strip, 3 points) and the
// low nibble the index width (1 byte, 2 short). Any other nibble, 3 included, fails the decode.
TEST(GLSubmesh, IndexKindDecodesPrimitiveAndIndexWidth)
{
    struct Case
    {
        uint8_t indxKind;
        bool drawn;
        unsigned int primitive;
        unsigned int indexType;
    };
    const Case cases[] = {
        {0x11, true, GL_TRIANGLES, GL_UNSIGNED_BYTE},
        {0x12, true, GL_TRIANGLES, GL_UNSIGNED_SHORT},
        {0x21, true, GL_TRIANGLE_STRIP, GL_UNSIGNED_BYTE},
        {0x22, true, GL_TRIANGLE_STRIP, GL_UNSIGNED_SHORT},
        {0x31, true, GL_POINTS, GL_UNSIGNED_BYTE},
        {0x32, true, GL_POINTS, GL_UNSIGNED_SHORT},
        // 32-bit indices, unknown widths and primitives draw nothing.
        {0x13, false, 0, 0},
        {0x23, false, 0, 0},
        {0x10, false, 0, 0},
        {0x02, false, 0, 0},
        {0x42, false, 0, 0},
        {0xF1, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.indxKind));
        unsigned int primitive = 0;
        unsigned int indexType = 0;
        // The outputs are compared only for kinds that are drawn. For the others only the false
        // result is checked.
        EXPECT_EQ(GLSubmesh::DecodeIndexKind(c.indxKind, primitive, indexType), c.drawn);
        if (c.drawn)
        {
            EXPECT_EQ(primitive, c.primitive);
            EXPECT_EQ(indexType, c.indexType);
        }
    }
}

// The count is the number of indices divided by three, with the remainder dropped, whatever the
// primitive. Five strip indices give 1, not the three triangles such a strip makes, and two point
// indices give 0.
TEST(GLSubmesh, TriangleCountIsIndicesOverThree)
{
    struct Case
    {
        uint8_t indxKind;
        std::vector<unsigned> indices;
        unsigned int triangles;
    };
    const Case cases[] = {
        {0x21, {0, 1, 2, 3, 0}, 1}, {0x12, kTriangles, 2}, {0x31, {0, 1}, 0}, {0x12, {}, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.indices.size() << " indices");
        SMesh* record = MakeRecord({{0, 1}}, c.indxKind, c.indices);
        // The submesh is handed the record's address and takes the record over for the rest of the
        // iteration.
        GLSubmesh submesh(&record, false);
        EXPECT_EQ(submesh.GetTriangleCount(), c.triangles);
    }
}

TEST(GLSubmesh, RecordsThatWouldBeReadOutOfBoundsAreRefused)
{
    struct Case
    {
        const char* name;
        std::vector<SVtxFormat> format;
        uint8_t indxKind;
        std::vector<unsigned> indices;
        const char* reason; // null when the record is drawable
    };
    // The stride is the last pair's offset plus the size of its component. With {12, 3} last the
    // stride is 16, so type 15 at offset 20 falls outside, and {14, 3} ends at byte 18 of a
    // 16-byte vertex.
    const Case cases[] = {
        {"good", {{0, 1}, {12, 15}}, 0x12, kTriangles, nullptr},
        {"8-bit index one past the end", {{0, 1}}, 0x11, {0, 1, 4}, "index 2 names vertex 4 of 4"},
        {"16-bit index far past the end",
         {{0, 1}},
         0x22,
         {0, 1, 2, 300},
         "index 3 names vertex 300 of 4"},
        {"32-bit indices are checked too",
         {{0, 1}},
         0x13,
         {0, 1, 7},
         "index 2 names vertex 7 of 4"},
        // The stride follows the last pair, so pairs out of order can lie past it.
        {"coordinates past the end of the vertex",
         {{0, 1}, {20, 15}, {12, 3}},
         0x12,
         kTriangles,
         "component of type 15 at offset 20 does not fit the stride of 16"},
        {"colour overlapping the end of the vertex",
         {{0, 1}, {14, 3}, {12, 15}},
         0x12,
         kTriangles,
         "component of type 3 at offset 14 does not fit the stride of 16"},
        // Components the vertices do not carry are left out of the draw, not refused.
        {"position the vertices do not carry", {{-1, 1}, {0, 15}}, 0x12, kTriangles, nullptr},
        {"no normals and no colours",
         {{0, 1}, {-1, 2}, {-1, 3}, {12, 15}},
         0x12,
         kTriangles,
         nullptr},
        // A third texture set is never drawn, nor is a type without a client array.
        {"broken third texture set",
         {{0, 1}, {12, 15}, {16, 15}, {-1, 15}},
         0x12,
         kTriangles,
         nullptr},
        {"undrawn type the vertices do not carry", {{0, 1}, {-1, 4}}, 0x12, kTriangles, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SMesh* record = MakeRecord(c.format, c.indxKind, c.indices);
        ASSERT_NE(record, nullptr);
        CString reason;
        // CheckRecord returns true for a drawable record. The reason text is compared only when a
        // refusal is expected.
        EXPECT_EQ(GLSubmesh::CheckRecord(record, reason), c.reason == nullptr);
        if (c.reason)
        {
            EXPECT_STREQ(reason.Data(), c.reason);
        }
        // CheckRecord receives the record by plain pointer and cannot take it, so each case frees
        // its own record.
        SMeshRelease(&record);
    }

    CString reason;
    // A null record is refused, with its own reason, rather than read.
    EXPECT_FALSE(GLSubmesh::CheckRecord(nullptr, reason));
    EXPECT_STREQ(reason.Data(), "no record");
}

TEST(GLSubmesh, CreateMeshLeavesOutRefusedRecords)
{
    GLRenderManager renderManager;
    const GLfloat white[4] = {1, 1, 1, 1};
    TestSupport::FlatColorMaterial first("first", kPassDepth, white);
    TestSupport::FlatColorMaterial second("second", kPassDepth, white);
    TestSupport::FlatColorMaterial third("third", kPassDepth, white);
    IMaterial* materials[3] = {&first, &second, &third};

    // The middle record names vertex 5 of four and is refused. The other two pass, so the mesh
    // should hold the first and the third.
    SMesh* records[3] = {MakeRecord({{0, 1}}, 0x12, kTriangles),
                         MakeRecord({{0, 1}}, 0x12, {0, 1, 5}), MakeRecord({{0, 1}}, 0x21, kStrip)};
    // The pointers are saved before the call, since CreateMesh changes the array: it nulls the
    // refused slot and leaves the taken slots as they were.
    SMesh* const kept[3] = {records[0], records[1], records[2]};
    testing::internal::CaptureStdout();
    // Materials pair with records by position, so the second submesh keeps the third material once
    // the second record drops out.
    std::unique_ptr<Mesh> mesh(renderManager.CreateMesh(records, materials, 3, false));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: mesh record 1 left out: index 2 names vertex 5 of 4\n");
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->submeshes.length, 2u);
    EXPECT_EQ(mesh->submeshes.data[0]->GetMaterial(), &first);
    EXPECT_EQ(mesh->submeshes.data[1]->GetMaterial(), &third);
    // The submeshes own the records they took; the refused one is freed.
    EXPECT_EQ(static_cast<GLSubmesh*>(mesh->submeshes.data[0])->mesh, kept[0]);
    EXPECT_EQ(static_cast<GLSubmesh*>(mesh->submeshes.data[1])->mesh, kept[2]);
    EXPECT_EQ(records[0], kept[0]);
    EXPECT_EQ(records[1], nullptr);
    // This call leaves the mesh's name empty and its bounding-sphere radius at zero.
    EXPECT_EQ(mesh->name.Length(), 0u);
    EXPECT_EQ(mesh->boundingSphere.r, 0.0f);
}

TEST(GLSubmesh, CreateMeshKeepsRecordsWithComponentsNotCarried)
{
    GLRenderManager renderManager;
    IMaterial* materials[2] = {nullptr, nullptr};
    // Components at offset -1 are ones the vertices do not carry. Both records still pass, so
    // nothing is printed and both become submeshes.
    SMesh* records[2] = {
        MakeRecord({{0, kVtxPosition}, {-1, kVtxNormal}, {-1, kVtxColor}, {12, kVtxUvShort}}, 0x12,
                   kTriangles),
        MakeRecord({{0, kVtxPosition}, {-1, kVtxUvShort}, {12, kVtxUvShort}}, 0x12, kTriangles)};
    testing::internal::CaptureStdout();
    std::unique_ptr<Mesh> mesh(renderManager.CreateMesh(records, materials, 2, false));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->submeshes.length, 2u);
}

TEST(GLSubmesh, CreateMeshWithNothingLeftMakesNoMesh)
{
    GLRenderManager renderManager;
    // Both records fail. The first names vertex 9 of four. The second puts a position at offset 20
    // in a 4-byte vertex: the stride is offset 0 plus the 4 bytes of the last pair, {0, 15}.
    SMesh* records[2] = {MakeRecord({{0, 1}}, 0x11, {9}),
                         MakeRecord({{20, 1}, {0, 15}}, 0x11, {0})};
    IMaterial* materials[2] = {nullptr, nullptr};
    testing::internal::CaptureStdout();
    // A null result means that every record given was refused.
    EXPECT_EQ(renderManager.CreateMesh(records, materials, 2, false), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: mesh record 0 left out: index 0 names vertex 9 of 4\n"
              "ERROR: mesh record 1 left out: component of type 1 at offset 20 does not fit the "
              "stride of 4\n");

    // Nothing to leave out: an empty mesh.
    std::unique_ptr<Mesh> empty(renderManager.CreateMesh(nullptr, nullptr, 0, false));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->submeshes.length, 0u);
}

// Submeshes drawn straight over the framebuffer with identity projection and model-view.
class GLSubmeshDrawTest : public HeadlessGLFixture
{
protected:
    // Fixed GL state is set before the framebuffer is bound and cleared, so every draw in these
    // tests starts from the same state and a cleared frame.
    void SetUp() override
    {
        HeadlessGLFixture::SetUp();
        SetFixedGLState();
        gl->BindFramebuffer();
        ClearForFrame();
    }

    // The submesh takes the record and lives only for this call. The client arrays it leaves
    // switched on are what the tests read afterwards.
    void Draw(SMesh* record)
    {
        GLSubmesh submesh(&record, false);
        submesh.Render();
    }

    Rgba Centre() { return gl->PixelAt(width / 2, height / 2); }
};

TEST_F(GLSubmeshDrawTest, IndexKindDecidesWhatIsDrawn)
{
    // With texturing off, a covered pixel reads lit white and an uncovered one keeps the cleared
    // black.
    glDisable(GL_TEXTURE_2D);
    // Corners on pixel centres, so each point lands on one known pixel.
    const float x0 = -1 + 2 * 80.5f / width;
    // Traced through the viewport, x0 = -1 + 2 * 80.5 / width maps back to window x = (x0 + 1) *
    // width / 2 = 80.5, the centre of column 80. y0 maps the same way to row 120, and the mirrored
    // corners land on the opposite pixel centres.
    const float y0 = -1 + 2 * 120.5f / height;
    const float x1 = -x0;
    const float y1 = -y0;
    struct Case
    {
        uint8_t indxKind;
        std::vector<unsigned> indices;
        bool centreCovered;
        bool cornerLit;
    };
    // Points drawn from the strip's four indices light the corners but leave the centre dark. The
    // 32-bit index kinds draw nothing at all.
    const Case cases[] = {
        {0x11, kTriangles, true, true},   {0x12, kTriangles, true, true},
        {0x21, kStrip, true, true},       {0x22, kStrip, true, true},
        {0x31, kStrip, false, true},      {0x23, kStrip, false, false},
        {0x13, kTriangles, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.indxKind));
        ClearForFrame();
        Draw(MakeRecord({{0, 1}}, c.indxKind, c.indices, x0, y0, x1, y1));
        const Rgba lit = {255, 255, 255, 255};
        const Rgba dark = {0, 0, 0, 255};
        EXPECT_EQ(Centre(), c.centreCovered ? lit : dark);
        EXPECT_EQ(gl->PixelAt(80, 120), c.cornerLit ? lit : dark);
    }
}

TEST_F(GLSubmeshDrawTest, LayoutsFeedTheirArraysWhereverTheComponentsSit)
{
    // Left texel red, right texel green; the coordinates run over the whole texture.
    FTexture editor;
    // The GLTexture made from this record stays bound. The draws below sample it without binding
    // anything themselves.
    editor.Create(2, 1, Mox::kPixelRGBA, false);
    editor.SetPixel(0, 0, 0xFF0000FFu);
    editor.SetPixel(1, 0, 0x00FF00FFu);
    STexture* textureRecord = editor.GetData();
    GLTexture texture(&textureRecord);

    struct Case
    {
        const char* name;
        std::vector<SVtxFormat> format;
        float uvScale;
    };
    // Type 15 takes 4 bytes after the 12 bytes of the position, so the first layout has a stride
    // of 16. "Coordinates first" puts them at offset 0 and the position at 4. The last layout
    // spreads four components over a stride of 32, with the coordinates at 28.
    const Case cases[] = {
        {"16-bit coordinates", {{0, 1}, {12, 15}}, 1},
        // Float coordinates go through the same default texture matrix.
        {"float coordinates", {{0, 1}, {12, 7}}, 32767},
        {"coordinates first", {{0, 15}, {4, 1}}, 1},
        {"with normal and colour", {{0, 1}, {12, 2}, {24, 3}, {28, 15}}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearForFrame();
        Draw(MakeRecord(c.format, 0x12, kTriangles, -1, -1, 1, 1, c.uvScale));
        // Pixels 10 in from each edge, at mid height, fall in the left and right halves of the
        // quad, so they read the red and the green texel.
        EXPECT_EQ(gl->PixelAt(10, height / 2), (Rgba{255, 0, 0, 255}));
        EXPECT_EQ(gl->PixelAt(width - 10, height / 2), (Rgba{0, 255, 0, 255}));
    }
}

TEST_F(GLSubmeshDrawTest, ComponentsNotCarriedAreSkippedAndTheRestDrawn)
{
    // Left texel red, right texel green.
    FTexture editor;
    editor.Create(2, 1, kPixelRGBA, false);
    editor.SetPixel(0, 0, 0xFF0000FFu);
    editor.SetPixel(1, 0, 0x00FF00FFu);
    STexture* textureRecord = editor.GetData();
    GLTexture texture(&textureRecord);

    // Normal, colour and the second texture set are marked as not carried. CheckRecord must pass
    // before the draw, and a refusal would print its reason.
    SMesh* record = MakeRecord({{0, kVtxPosition},
                                {-1, kVtxNormal},
                                {-1, kVtxColor},
                                {12, kVtxUvShort},
                                {-1, kVtxUvShort}},
                               0x12, kTriangles);
    CString reason;
    EXPECT_TRUE(GLSubmesh::CheckRecord(record, reason)) << reason.Data();
    Draw(record);
    EXPECT_EQ(gl->PixelAt(10, height / 2), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(gl->PixelAt(width - 10, height / 2), (Rgba{0, 255, 0, 255}));
    // Components that are not carried leave their client arrays switched off after the draw.
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));

    // A first texture set not carried leaves unit 0 without coordinates; the second set
    // still feeds unit 1.
    Draw(MakeRecord({{0, kVtxPosition}, {-1, kVtxUvShort}, {12, kVtxUvShort}}, 0x12, kTriangles));
    // The client unit is switched to read each unit's array state and is put back to unit 0
    // afterwards.
    glClientActiveTexture(GL_TEXTURE0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    glClientActiveTexture(GL_TEXTURE1);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    glClientActiveTexture(GL_TEXTURE0);
}

TEST_F(GLSubmeshDrawTest, ArraysTheLayoutLacksAreSwitchedOff)
{
    glDisable(GL_TEXTURE_2D);
    // Colour sits at offset 12 and three texture sets at 16, 20 and 24. The vertex colour {10,
    // 200, 30} reaching the centre shows that the colour array fed the draw.
    Draw(MakeRecord({{0, 1}, {12, 3}, {16, 15}, {20, 15}, {24, 15}}, 0x12, kTriangles, -1, -1, 1, 1,
                    1, {10, 200, 30, 255}));
    EXPECT_EQ(Centre(), (Rgba{10, 200, 30, 255}));
    // Two texture units take coordinates; the third set is ignored even where GL has a
    // third unit.
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    // At most three units are checked, and fewer where GL has fewer units.
    for (GLint unit = 0; unit < std::min(units, 3); ++unit)
    {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_COORD_ARRAY), unit < 2) << "unit " << unit;
    }

    // The colour array and the second unit's coordinates of the record above, freed with
    // it, must not be read for the next one.
    glColor4f(1, 1, 1, 1);
    ClearForFrame();
    Draw(MakeRecord({{0, 1}, {12, 15}}, 0x12, kTriangles));
    EXPECT_EQ(Centre(), (Rgba{255, 255, 255, 255}));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    glClientActiveTexture(GL_TEXTURE0);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    glClientActiveTexture(GL_TEXTURE1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    GLint clientUnit = 0;
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientUnit);
    EXPECT_EQ(clientUnit, GL_TEXTURE1); // the query above selected it
}

} // namespace
} // namespace Mox
