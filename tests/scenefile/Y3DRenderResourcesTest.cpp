/*
 * Checks how Y3DFile turns scene records into engine resources. The loader is reached through a
 * RecordKeepingRenderManager without GL, which records the materials added, the mesh flags and the
 * textures made. Mesh tests check that submeshes keep their vertices and indices, share one
 * material, are bounded by a sphere over all of them, and are cached. Material tests check the
 * blend kind and background pass taken from a material's bytes and name, and that missing textures
 * are reported and left null. Texture and font tests check that mipmap chains survive and that
 * fonts are decoded again on each call. Each record with a false count or side is refused with one
 * printed line, while the good records written beside it still load.
 */
#include "scenefile/Y3DRecordKinds.h"
#include "support/MediaFolderFixture.h"
#include "support/RecordKeepingRenderManager.h"

#include "render/gl/GLStandardMaterial.h"
#include "scene/SFontResource.h"
#include "scenefile/Y3DFile.h"
#include "y3dwrite/Y3DPixels.h"
#include "y3dwrite/Y3DResourceWriter.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>

using Mox::CString;
using Mox::Y3DStorage;
using Mox::TestSupport::Bytes;
using Mox::TestSupport::RecordOf;

namespace {

// Builds a one-colour texture of type 2 and encodes it as a record payload. If building fails, the
// test fails and shows the builder's error text.
Bytes SolidTexture(uint16_t width, uint16_t height, uint32_t rgba, bool mipmaps = false)
{
    Mox::Y3DTextureSpec texture;
    std::string error;
    EXPECT_TRUE(Mox::Y3DSolidTexture(2, width, height, mipmaps, rgba, texture, error)) << error;
    return Mox::Y3DEncodeTexture(texture);
}

// An empty lightmap name gives a material with no lightmap and no message. An empty texture name,
// in contrast, is looked up and reported, as the missing-texture cases show.
Bytes Material(const std::string& texture, const std::string& lightmap = "")
{
    Mox::Y3DMaterialSpec material;
    material.texture = texture;
    material.lightmap = lightmap;
    return Mox::Y3DEncodeMaterial(material);
}

// A mesh of one quad submesh that draws with the named material.
Bytes QuadMesh(const std::string& material)
{
    Mox::Y3DMeshSpec mesh;
    mesh.submeshes = {Mox::Y3DQuadSubmesh(material, 0, 0, 1, 1, 0)};
    return Mox::Y3DEncodeMesh(mesh);
}

// The loader as the engine has it: owned by a render manager, here one without GL.
class Y3DRenderResourcesTest : public Mox::TestSupport::MediaFolder
{
protected:
    // Points the manager at this test's folder; tests write their scene first and then call this
    // to reach the loader that serves it.
    Mox::Y3DFile& Loader()
    {
        manager_.SetMediaPath(CString(Dir().c_str()), false);
        return *manager_.sceneLoader;
    }

    // Stores what the loader handed to it, so tests can count materials added, mesh flags and
    // textures made.
    Mox::TestSupport::RecordKeepingRenderManager manager_;
};

TEST_F(Y3DRenderResourcesTest, MeshSharesItsMaterialAndKeepsItsVertices)
{
    Mox::Y3DMeshSpec mesh;
    // Passed through to the manager; meshFlags keeps one entry for each mesh that is built.
    mesh.flag = true;
    mesh.submeshes = {Mox::Y3DQuadSubmesh("paint", 0, 0, 2, 2, 0),
                      Mox::Y3DQuadSubmesh("paint", 2, 0, 4, 2, -1)};
    // No index bytes at all: the next submesh must still be found.
    mesh.submeshes[0].indexByte = 0x10;
    WriteScene({"a.y3d",
                {RecordOf(Mox::kY3DMesh, "crate", Mox::Y3DEncodeMesh(mesh)),
                 RecordOf(Mox::kY3DMaterial, "paint", Material("wood"), Y3DStorage::Compressed),
                 RecordOf(Mox::kY3DTexture, "wood", SolidTexture(2, 2, 0x804020FF))}});
    Mox::Y3DFile& loader = Loader();

    // Resolving the mesh also resolves its material from a compressed record, and through the
    // material it resolves the texture "wood".
    Mox::Mesh* crate = loader.ResolveMeshRef("crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_STREQ(crate->name.Data(), "crate");
    ASSERT_EQ(crate->submeshes.length, 2u);
    Mox::IMaterial* paint = crate->submeshes.data[0]->GetMaterial();
    ASSERT_NE(paint, nullptr);
    // Both submeshes name "paint", and they get the same material object, which is added to the
    // manager only once.
    EXPECT_EQ(crate->submeshes.data[1]->GetMaterial(), paint);
    EXPECT_EQ(manager_.addedMaterials.size(), 1u);
    EXPECT_EQ(manager_.meshFlags, std::vector<bool>{true});

    const Mox::SMesh* records[2];
    for (unsigned int index = 0; index < 2; ++index)
    {
        SCOPED_TRACE(index);
        const Mox::SMesh& record =
            *static_cast<Mox::TestSupport::RecordSubmesh*>(crate->submeshes.data[index])->record;
        records[index] = &record;
        const Mox::Y3DSubmeshSpec& written = mesh.submeshes[index];
        // Each vertex takes 16 bytes, so a quad's four vertices take 64 bytes.
        EXPECT_EQ(record.stride, 16u);
        ASSERT_EQ(record.vtxCount, 4u);
        EXPECT_EQ(0,
                  std::memcmp(record.vertices, written.vertices.data(), written.vertices.size()));
        EXPECT_EQ(record.indxKind, written.indexByte);
        // Six indices draw a quad as two triangles.
        EXPECT_EQ(record.indxCount, 6u);
    }
    // The second submesh's indices have to come through exactly as written.
    const uint16_t secondIndices[6] = {0, 1, 2, 2, 1, 3};
    EXPECT_EQ(0, std::memcmp(records[1]->indices, secondIndices, sizeof(secondIndices)));
    // The sphere covers every submesh, not the first only.
    const Mox::SSphere expected = Mox::SMeshGetBS(records, 2);
    EXPECT_FLOAT_EQ(crate->boundingSphere.r, expected.r);
    EXPECT_GT(crate->boundingSphere.r, 2.0f);

    // A second resolve returns the cached mesh, and meshFlags stays at one entry.
    EXPECT_EQ(loader.ResolveMeshRef("crate"), crate);
    EXPECT_EQ(manager_.meshFlags.size(), 1u) << "a cached mesh is not built again";
}

// GLES 1.1 draws no 32-bit indices: such a submesh loads, and its mesh is named once.
TEST_F(Y3DRenderResourcesTest, SubmeshWith32BitIndicesLoadsAndIsNamed)
{
    Mox::Y3DMeshSpec mesh;
    mesh.submeshes = {Mox::Y3DQuadSubmesh("m", 0, 0, 1, 1, 0),
                      Mox::Y3DQuadSubmesh("m", 1, 0, 2, 1, 0)};
    // The second submesh is marked as triangles with 32-bit indices.
    mesh.submeshes[1].indexByte = Mox::MakeIndexKind(Mox::kPrimitiveTriangles, Mox::kIndexWidth32);
    WriteScene({"a.y3d",
                {RecordOf(Mox::kY3DMesh, "wide", Mox::Y3DEncodeMesh(mesh)),
                 RecordOf(Mox::kY3DMesh, "narrow", QuadMesh("m")),
                 RecordOf(Mox::kY3DMaterial, "m", Material("t")),
                 RecordOf(Mox::kY3DTexture, "t", SolidTexture(1, 1, 0xFFFFFFFF))}});
    Mox::Y3DFile& loader = Loader();

    Mox::Mesh* wide = nullptr;
    EXPECT_EQ(Printed([&] { wide = loader.ResolveMeshRef("wide"); }),
              "ERROR | y3d: record \"wide\": submesh 1: 32-bit indices are not drawn\n");
    ASSERT_NE(wide, nullptr);
    ASSERT_EQ(wide->submeshes.length, 2u);
    const Mox::SMesh& record =
        *static_cast<Mox::TestSupport::RecordSubmesh*>(wide->submeshes.data[1])->record;
    // Despite the message, the submesh is kept along with its index kind and six indices.
    EXPECT_EQ(record.indxKind, 0x13);
    EXPECT_EQ(record.indxCount, 6u);
    // The mesh is cached, so a second resolve prints nothing.
    EXPECT_EQ(Printed([&] { loader.ResolveMeshRef("wide"); }), "") << "cached: said once";
    EXPECT_EQ(Printed([&] { loader.ResolveMeshRef("narrow"); }), "");
}

TEST_F(Y3DRenderResourcesTest, MaterialBlendKindAndPass)
{
    struct Case
    {
        const char* name;
        int8_t alphaTest;
        int8_t transparent;
        int8_t blendKind;
        bool background;
    };
    // alphaTest and transparent choose the blend kind: (0,1) gives 1, (1,1) gives 2, and (1,0) or
    // (0,0) gives 0. Only the name "skybox" spelled exactly so is added as background; "Skybox" is
    // not.
    const Case cases[] = {
        {"glass", 0, 1, 1, false}, {"leaves", 1, 1, 2, false}, {"stone", 1, 0, 0, false},
        {"skybox", 0, 0, 0, true}, {"Skybox", 0, 0, 0, false},
    };
    Mox::Y3DFileSpec file{"a.y3d",
                          {RecordOf(Mox::kY3DTexture, "t", SolidTexture(1, 1, 0xFFFFFFFF))}};
    for (const Case& c : cases)
    {
        Mox::Y3DMaterialSpec material;
        material.bytes[0] = 7; // ignored, as are the last two
        material.bytes[1] = c.alphaTest;
        material.bytes[2] = c.transparent;
        material.texture = "t";
        file.records.push_back(
            RecordOf(Mox::kY3DMaterial, c.name, Mox::Y3DEncodeMaterial(material)));
    }
    WriteScene(file);
    Mox::Y3DFile& loader = Loader();

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared for each case so that the one material added can be checked alone.
        manager_.addedMaterials.clear();
        Mox::IMaterial* resolved = loader.ResolveMaterialRef(c.name);
        ASSERT_NE(resolved, nullptr);
        auto* material = static_cast<Mox::GLStandardMaterial*>(resolved);
        EXPECT_STREQ(material->name.Data(), c.name);
        EXPECT_EQ(material->blendKind, c.blendKind);
        EXPECT_NE(material->baseTexture, nullptr);
        EXPECT_EQ(material->lightmapTexture, nullptr);
        ASSERT_EQ(manager_.addedMaterials.size(), 1u);
        EXPECT_EQ(manager_.addedMaterials[0].first, resolved);
        // The second element is the background flag given to the manager.
        EXPECT_EQ(manager_.addedMaterials[0].second, c.background);
    }
    // All five materials use texture "t", yet it is made only once.
    EXPECT_EQ(manager_.texturesMade, 1) << "a shared texture is uploaded once";
}

TEST_F(Y3DRenderResourcesTest, MissingTexturesAreReportedAndLeftOut)
{
    struct Case
    {
        const char* name;
        std::string texture;
        std::string lightmap;
        std::string printed;
        bool hasBase;
        bool hasLightmap;
    };
    // A texture name that is missing or empty leaves the base texture null. A lightmap that is
    // missing leaves only the lightmap null. Each case expects the exact text the loader prints.
    const Case cases[] = {
        {"both", "base", "light", "", true, true},
        {"no lightmap", "base", "", "", true, false},
        {"missing base", "nope", "", "ERROR reading texture \"nope\"\n", false, false},
        {"empty base", "", "", "ERROR reading texture \"\"\n", false, false},
        {"missing lightmap", "base", "gone", "ERROR reading lightmao \"gone\"\n", true, false},
    };
    Mox::Y3DFileSpec file{"a.y3d",
                          {RecordOf(Mox::kY3DTexture, "base", SolidTexture(1, 1, 0xFF0000FF)),
                           RecordOf(Mox::kY3DTexture, "light", SolidTexture(1, 1, 0x00FF00FF))}};
    for (const Case& c : cases)
        file.records.push_back(
            RecordOf(Mox::kY3DMaterial, c.name, Material(c.texture, c.lightmap)));
    WriteScene(file);
    Mox::Y3DFile& loader = Loader();

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mox::IMaterial* resolved = nullptr;
        EXPECT_EQ(Printed([&] { resolved = loader.ResolveMaterialRef(c.name); }), c.printed);
        // The material is still returned even when a texture could not be read.
        ASSERT_NE(resolved, nullptr);
        auto* material = static_cast<Mox::GLStandardMaterial*>(resolved);
        EXPECT_EQ(material->baseTexture != nullptr, c.hasBase);
        EXPECT_EQ(material->lightmapTexture != nullptr, c.hasLightmap);
    }
}

TEST_F(Y3DRenderResourcesTest, TextureKeepsItsMipmapChain)
{
    Mox::Y3DTextureSpec written;
    std::string error;
    // A 4×2 checker of two colours with mipmaps, of type 2.
    ASSERT_TRUE(Mox::Y3DCheckerTexture(2, 4, 2, true, 0xFF0000FF, 0x0000FFFF, 1, written, error))
        << error;
    // 4×2, 2×1 and 1×1 RGBA levels.
    ASSERT_EQ(written.pixels.size(), (8u + 2 + 1) * 4);
    WriteScene({"a.y3d",
                {RecordOf(Mox::kY3DTexture, "checker", Mox::Y3DEncodeTexture(written),
                          Y3DStorage::Compressed)}});
    Mox::Y3DFile& loader = Loader();

    Mox::ITexture* texture = loader.ResolveTextureRef("checker");
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->name.Data(), "checker");
    const Mox::STexture& record = *static_cast<Mox::TestSupport::RecordTexture*>(texture)->record;
    EXPECT_EQ(record.type, 2);
    EXPECT_EQ(record.width, 4u);
    EXPECT_EQ(record.height, 2u);
    EXPECT_TRUE(record.hasMipmaps);
    // The comparison covers the pixel bytes of every mipmap level, not just the first.
    EXPECT_EQ(0, std::memcmp(record.pixels, written.pixels.data(), written.pixels.size()));
    EXPECT_EQ(loader.ResolveTextureRef("checker"), texture);
    // Two resolves make one texture.
    EXPECT_EQ(manager_.texturesMade, 1);
}

TEST_F(Y3DRenderResourcesTest, FontsAreReadAnewForEachCaller)
{
    Mox::Y3DFontSpec font;
    font.lineHeight = 12;
    // The glyph arguments become, in order, code 'A', width 2, height 3, advance 7, xOffset -1,
    // yOffset 9 and a fill colour; the checks below read them back.
    font.glyphs = {Mox::Y3DSolidGlyph('A', 2, 3, 7, -1, 9, 0x11223344),
                   Mox::Y3DSolidGlyph(' ', 0, 0, 4, 0, 0, 0)};
    WriteScene({"a.y3d",
                {RecordOf(Mox::kY3DFont, "small", Mox::Y3DEncodeFont(font)),
                 RecordOf(Mox::kY3DFont, "empty", Mox::Y3DEncodeFont(Mox::Y3DFontSpec{30, {}}))}});
    Mox::Y3DFile& loader = Loader();

    // Loaded through the manager, which hands the request on to the loader.
    Mox::SFontResource* first = manager_.LoadFontResource("small");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->lineHeight, 12);
    ASSERT_EQ(first->count, 2);
    EXPECT_EQ(first->codes[0], 'A');
    EXPECT_EQ(first->widths[0], 2);
    EXPECT_EQ(first->heights[0], 3);
    EXPECT_EQ(first->advances[0], 7);
    EXPECT_EQ(first->xOffsets[0], -1);
    EXPECT_EQ(first->yOffsets[0], 9);
    const uint8_t rgba[4] = {0x11, 0x22, 0x33, 0x44};
    // A 2×3 glyph has 6 pixels, and each holds the bytes 0x11, 0x22, 0x33, 0x44 in that order.
    for (unsigned int pixel = 0; pixel < 6; ++pixel)
        EXPECT_EQ(0, std::memcmp(first->pixels[0] + 4 * pixel, rgba, 4)) << pixel;
    EXPECT_EQ(first->codes[1], ' ');
    EXPECT_EQ(first->advances[1], 4);

    Mox::SFontResource* second = loader.ResolveFontResourceRef("small");
    // Each call decodes the record anew, so each caller owns its copy and must release it.
    EXPECT_NE(second, first) << "fonts are not cached";
    Mox::SFontResourceRelease(&first);
    Mox::SFontResourceRelease(&second);
    // Release sets the caller's pointer to null, so releasing it a second time is given a null
    // pointer.
    EXPECT_EQ(first, nullptr);
    Mox::SFontResourceRelease(&first);

    Mox::SFontResource* empty = loader.ResolveFontResourceRef("empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->lineHeight, 30);
    EXPECT_EQ(empty->count, 0);
    Mox::SFontResourceRelease(&empty);
    // A font name with no record gives null.
    EXPECT_EQ(loader.ResolveFontResourceRef("absent"), nullptr);
}

// Each case corrupts one field of a good record; the record is refused with its line and
// the loader goes on serving the good records beside it.
TEST_F(Y3DRenderResourcesTest, LyingSizesAreRefusedBeforeAllocating)
{
    // Quad submesh with material "m": the vertex count sits at 9, the index count at 14,
    // the 64 vertex bytes at 18 and the 16-bit indices after them.
    constexpr size_t kVertexCount = 9;
    // The index count's byte offset within a quad mesh's payload.
    constexpr size_t kIndexCount = 14;
    // Index bytes begin at 18 + 64 = 82, so 10 bytes further on lies the low byte of index 5, the
    // last of six.
    constexpr size_t kLastIndex = 18 + 64 + 10;
    struct Case
    {
        const char* what;
        uint16_t kind;
        Bytes payload;
        std::function<void(Bytes&)> mutate;
        std::string printed;
    };
    Mox::Y3DFontSpec font{10, {Mox::Y3DSolidGlyph('x', 2, 2, 3, 0, 2, 0xFFFFFFFF)}};
    // Each count or side is set beyond what the record holds. The texture's side bytes at offsets
    // 1 and 2 read as 4096, giving 4096 × 2 × 4 = 32768 pixel bytes. A side of 65535 is refused
    // against the 4096 limit, with its own message. An index set to 4 names a vertex past the four
    // that exist.
    const Case cases[] = {
        {"vertex count", Mox::kY3DMesh, QuadMesh("m"),
         [](Bytes& bytes) { Mox::TestSupport::PutU32(bytes, kVertexCount, 0xFFFFFFFFu); },
         "ERROR | y3d: record \"bad\": submesh 0: 4294967295 vertices of 16 bytes pass the end "
         "of the record\n"},
        {"one vertex too many", Mox::kY3DMesh, QuadMesh("m"),
         [](Bytes& bytes) { Mox::TestSupport::PutU32(bytes, kVertexCount, 5); },
         "ERROR | y3d: record \"bad\": submesh 0: 5 vertices of 16 bytes pass the end of the "
         "record\n"},
        {"index count", Mox::kY3DMesh, QuadMesh("m"),
         [](Bytes& bytes) { Mox::TestSupport::PutU32(bytes, kIndexCount, 0x80000000u); },
         "ERROR | y3d: record \"bad\": submesh 0: 2147483648 indices of 2 bytes pass the end of "
         "the record\n"},
        {"index past the vertices", Mox::kY3DMesh, QuadMesh("m"),
         [](Bytes& bytes) { bytes.at(kLastIndex) = 4; },
         "ERROR | y3d: record \"bad\": submesh 0: index 5 names vertex 4 of 4\n"},
        {"texture side", Mox::kY3DTexture, SolidTexture(2, 2, 0xFFFFFFFF),
         [](Bytes& bytes) { bytes.at(1) = 0x00, bytes.at(2) = 0x10; },
         "ERROR | y3d: record \"bad\": 32768 pixel bytes pass the end of the record\n"},
        {"texture side past the limit", Mox::kY3DTexture, SolidTexture(2, 2, 0xFFFFFFFF),
         [](Bytes& bytes) { bytes.at(1) = 0xFF, bytes.at(2) = 0xFF; },
         "ERROR: texture of 65535 pixels per side refused (limit 4096)\n"},
        {"glyph count", Mox::kY3DFont, Mox::Y3DEncodeFont(font),
         [](Bytes& bytes) { bytes.at(2) = 0xFF, bytes.at(3) = 0xFF; },
         "ERROR | y3d: record \"bad\": 65535 glyphs pass the end of the record\n"},
        {"glyph width", Mox::kY3DFont, Mox::Y3DEncodeFont(font),
         [](Bytes& bytes) { bytes.at(6) = 0xFF, bytes.at(7) = 0xFF; },
         "ERROR | y3d: record \"bad\": glyph 0 of 65535 x 2 pixels passes the end of the "
         "record\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes payload = c.payload;
        c.mutate(payload);
        WriteScene(
            {"a.y3d",
             {RecordOf(c.kind, "bad", payload), RecordOf(Mox::kY3DMesh, "good", QuadMesh("m")),
              RecordOf(Mox::kY3DMaterial, "m", Material("t")),
              RecordOf(Mox::kY3DTexture, "t", SolidTexture(1, 1, 0xFFFFFFFF))}});
        // A new manager and loader for each case, so nothing cached from an earlier case can
        // answer.
        Mox::TestSupport::RecordKeepingRenderManager manager;
        manager.SetMediaPath(CString(Dir().c_str()), false);
        Mox::Y3DFile& loader = *manager.sceneLoader;

        const std::string printed = Printed([&] {
            if (c.kind == Mox::kY3DMesh)
                EXPECT_EQ(loader.ResolveMeshRef("bad"), nullptr);
            else if (c.kind == Mox::kY3DTexture)
                EXPECT_EQ(loader.ResolveTextureRef("bad"), nullptr);
            else
                EXPECT_EQ(loader.ResolveFontResourceRef("bad"), nullptr);
        });
        EXPECT_EQ(printed, c.printed);
        // A refused mesh has already resolved its material, whose texture "t" stays, so one
        // texture remains. The other kinds leave nothing in either list.
        EXPECT_EQ(loader.meshes.length + loader.textures.length, c.kind == Mox::kY3DMesh ? 1u : 0u)
            << "only the material's texture of a refused mesh stays";
        Mox::Mesh* good = nullptr;
        // The good mesh beside the refused record still loads, and no message is printed.
        EXPECT_EQ(Printed([&] { good = loader.ResolveMeshRef("good"); }), "");
        EXPECT_NE(good, nullptr);
    }
}

} // namespace
