/*
 * Parses a description text into folder specs and checks, record by record, that each typed block
 * yields the same kind, payload and storage as a record built by hand and passed to the library's
 * encoders. The folder is then written and loaded through a render manager that keeps what it
 * loads, so the bytes are checked against the loader as well as the encoders. Further tests check
 * that texture blocks read PNG files with or without their alpha byte, and that malformed lines
 * fail with an error naming the line that caused them. The fixture supplies the scratch folder
 * Dir() and Printed(), whose result is compared with what the loader reports.
 */
#include "scenefile/Y3DRecordKinds.h"
#include "support/MediaFolderFixture.h"
#include "support/RecordKeepingRenderManager.h"
#include "support/TestPng.h"

#include "scene/Geometry.h"
#include "y3dwrite/Y3DDescription.h"
#include "y3dwrite/Y3DNodeWriter.h"
#include "y3dwrite/Y3DPixels.h"
#include "y3dwrite/Y3DResourceWriter.h"

#include <gtest/gtest.h>
#include <string>

using Mox::Y3DFolderSpec;
using Mox::Y3DStorage;
using Mox::TestSupport::Bytes;

namespace {

// Adds to the media-folder fixture a lookup of records by name and a PNG writer that puts its file
// in Dir().
class Y3DTypedRecordsTest : public Mox::TestSupport::MediaFolder
{
protected:
    // Scans every file and record in order and returns the first whose name matches. When two
    // records share a name, as the geometry node and the mesh both called "crate" do, only the
    // earlier one can be found this way.
    const Mox::Y3DRecordSpec* Find(const Y3DFolderSpec& folder, const std::string& name)
    {
        for (const Mox::Y3DFileSpec& file : folder.files)
            for (const Mox::Y3DRecordSpec& record : file.records)
                if (record.name == name)
                    return &record;
        // A miss is a non-fatal failure that returns null, and the caller's ASSERT_NE then ends
        // that case.
        ADD_FAILURE() << "no record " << name;
        return nullptr;
    }

    // Writes a PNG of `pixels` (RGBA rows from the top) with libpng.
    void WritePng(const std::string& name, unsigned width, unsigned height, const Bytes& pixels)
    {
        // A fatal assertion here leaves only this helper, so after a failed write the caller goes
        // on and meets a "cannot read PNG" error instead.
        ASSERT_TRUE(MoxTest::WriteRgbaPng(Dir() + "/" + name, width, height, pixels));
    }
};

// Every typed block gives the payload the library's encoders give for the same record,
// and the folder it writes loads as a scene.
TEST_F(Y3DTypedRecordsTest, TypedBlocksMatchTheEncoders)
{
    // Indented lines belong to the block above them. "attr 99 odd" gives an attribute type by
    // number rather than by name, which the load below reports as unsupported. The script head
    // names no storage option, yet its record is expected to be scrambled.
    const std::string text = "file level.y3d\n"
                             "scene level\n"
                             "  child stage cam\n"
                             "  physics crate-body\n"
                             "group stage compress\n"
                             "  hidden\n"
                             "  position 1 2 3\n"
                             "  child crate\n"
                             "  attr int lives 3\n"
                             "  attr float speed -0.5\n"
                             "  attr bool armed 1\n"
                             "  attr string title \"the gate\"\n"
                             "  attr blob extra xyz\n"
                             "  attr 99 odd\n"
                             "geometry crate\n"
                             "  label box\n"
                             "  draws crate\n"
                             "camera cam\n"
                             "  projection 1.2 0.5 80\n"
                             "node 21 marker\n"
                             "mesh crate\n"
                             "  flag 1\n"
                             "  submesh wood\n"
                             "  format position colour 16:15\n"
                             "  index-kind 0x11\n"
                             "  vertex 0 0 0 255 128 0 255 -32768 32767\n"
                             "  vertex 1 0 0 1 2 3 4 0 0\n"
                             "  vertex 0 1 0 5 6 7 8 100 -100\n"
                             "  indices 0 1 2\n"
                             "  quad wood -1 -1 1 1 0\n"
                             "material wood\n"
                             "  base grain\n"
                             "  lightmap shade\n"
                             "  alpha-tested\n"
                             "texture grain\n"
                             "  mipmaps\n"
                             "  type 1\n"
                             "  checker 4 4 0xFF0000FF 0x0000FFFF 2\n"
                             "texture shade\n"
                             "  solid 2 2 0x808080FF\n"
                             "font small\n"
                             "  line-height 9\n"
                             "  glyph 0x41 2 1 3 0 7 0x11223344\n"
                             "  glyph 32 0 0 2 0 0\n"
                             "  bitmap 0x42 2 X. .X\n"
                             "script main\n"
                             "  text \"return 1\"\n";
    Y3DFolderSpec folder;
    std::string error;
    // On failure, error holds the number of the offending line and its problem.
    ASSERT_TRUE(Mox::Y3DParseDescription(text, Dir(), folder, error)) << error;

    // These specs are built by hand to match the blocks above one for one: "hidden" becomes
    // visible = false, and "draws crate" becomes the node's mesh.
    Mox::Y3DNodeSpec stage;
    stage.visible = false;
    stage.SetPosition(1, 2, 3);
    stage.children = {"crate"};
    stage.attributes = {Mox::Y3DAttributeSpec::Int("lives", 3),
                        Mox::Y3DAttributeSpec::Float("speed", -0.5f),
                        Mox::Y3DAttributeSpec::Bool("armed", true),
                        Mox::Y3DAttributeSpec::String("title", "the gate"),
                        Mox::Y3DAttributeSpec::Blob("extra", "xyz"),
                        Mox::Y3DAttributeSpec::Other(99, "odd")};
    Mox::Y3DNodeSpec crate;
    crate.label = "box";
    crate.mesh = "crate";
    Mox::Y3DNodeSpec cam;
    cam.fieldOfView = 1.2f;
    cam.nearPlane = 0.5f;
    cam.farPlane = 80;
    Mox::Y3DMeshSpec mesh;
    mesh.flag = true;
    mesh.submeshes.resize(1);
    Mox::Y3DSubmeshSpec& wood = mesh.submeshes[0];
    wood.material = "wood";
    // Each format word or A:B pair of the mesh block gives one pair here, in the same order:
    // position gives {0, 1}, colour gives {12, 3} and 16:15 gives {16, 15}.
    wood.format = {{0, 1}, {12, 3}, {16, 15}};
    wood.indexByte = 0x11;
    // AddVertex takes each row of nine values against the three-entry format set above, and it
    // fails with a message in error when they do not fit.
    for (const std::vector<double>& vertex :
         {std::vector<double>{0, 0, 0, 255, 128, 0, 255, -32768, 32767},
          std::vector<double>{1, 0, 0, 1, 2, 3, 4, 0, 0},
          std::vector<double>{0, 1, 0, 5, 6, 7, 8, 100, -100}})
        ASSERT_TRUE(wood.AddVertex(vertex, error)) << error;
    wood.indices = {0, 1, 2};
    // The "quad" line adds a second submesh after the one built by hand, so the loaded mesh below
    // has two submeshes.
    mesh.submeshes.push_back(Mox::Y3DQuadSubmesh("wood", -1, -1, 1, 1, 0));
    Mox::Y3DMaterialSpec material;
    material.texture = "grain";
    material.lightmap = "shade";
    material.SetAlphaTested();
    Mox::Y3DTextureSpec grain;
    // grain's call has 1 and true for its "type 1" and "mipmaps" lines. shade has neither line and
    // is compared with a call that has 2 and false in those places.
    ASSERT_TRUE(Mox::Y3DCheckerTexture(1, 4, 4, true, 0xFF0000FF, 0x0000FFFF, 2, grain, error));
    Mox::Y3DTextureSpec shade;
    ASSERT_TRUE(Mox::Y3DSolidTexture(2, 2, 2, false, 0x808080FF, shade, error));
    // The bitmap: 4 x 4 pixels standing on the baseline, white at the top left and bottom
    // right squares of 2 x 2.
    Mox::Y3DGlyphSpec checker = Mox::Y3DSolidGlyph(0x42, 4, 4, 6, 0, 4, 0xFFFFFFFF);
    // Pixel p sits at column p % 4 and row p / 4, and it is white when both lie in the first half
    // or both in the second. Pixel 5 (column 1, row 1) is set and pixel 6 (column 2, row 1) is
    // clear, which matches the rows "X." and ".X" at scale 2.
    for (size_t pixel = 0; pixel < 16; ++pixel)
    {
        const bool set = (pixel % 4 < 2) == (pixel / 4 < 2);
        for (size_t byte = 0; byte < 4; ++byte)
            checker.pixels[pixel * 4 + byte] = set ? 0xFF : 0;
    }
    // glyph 32 is given with six values and no colour, so it is compared with a glyph built with
    // 0xFFFFFFFF, the colour a glyph line without a seventh value takes.
    Mox::Y3DFontSpec font{9,
                          {Mox::Y3DSolidGlyph(0x41, 2, 1, 3, 0, 7, 0x11223344),
                           Mox::Y3DSolidGlyph(32, 0, 0, 2, 0, 0, 0xFFFFFFFF), checker}};

    struct Case
    {
        const char* name;
        uint16_t kind;
        Bytes payload;
        Y3DStorage storage;
    };
    // Storage follows each block's head line: "compress" on the group gives Compressed, the script
    // with no option gives Scrambled, and every other block gives Plain.
    const Case cases[] = {
        {"level", Mox::kY3DScene, Mox::Y3DEncodeScene({{"stage", "cam"}, {"crate-body"}}),
         Y3DStorage::Plain},
        {"stage", Mox::kY3DGroupNode, Mox::Y3DEncodeNode(Mox::kY3DGroupNode, stage),
         Y3DStorage::Compressed},
        {"crate", Mox::kY3DGeometryNode, Mox::Y3DEncodeNode(Mox::kY3DGeometryNode, crate),
         Y3DStorage::Plain},
        {"cam", Mox::kY3DCameraNode, Mox::Y3DEncodeNode(Mox::kY3DCameraNode, cam),
         Y3DStorage::Plain},
        // 21 is one of the further node kinds, which have no name of their own.
        {"marker", 21, Mox::Y3DEncodeNode(21, {}), Y3DStorage::Plain},
        {"wood", Mox::kY3DMaterial, Mox::Y3DEncodeMaterial(material), Y3DStorage::Plain},
        {"grain", Mox::kY3DTexture, Mox::Y3DEncodeTexture(grain), Y3DStorage::Plain},
        {"shade", Mox::kY3DTexture, Mox::Y3DEncodeTexture(shade), Y3DStorage::Plain},
        {"small", Mox::kY3DFont, Mox::Y3DEncodeFont(font), Y3DStorage::Plain},
        {"main", Mox::kY3DScriptChunk, Bytes{'r', 'e', 't', 'u', 'r', 'n', ' ', '1'},
         Y3DStorage::Scrambled},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Mox::Y3DRecordSpec* record = Find(folder, c.name);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->kind, c.kind);
        EXPECT_EQ(record->payload, c.payload);
        EXPECT_EQ(record->storage, c.storage);
    }
    // The mesh shares its name with the geometry node, which Find would return instead, so it is
    // picked by position. It is the sixth record in block order: level, stage, crate, cam, marker,
    // then the mesh.
    EXPECT_EQ(folder.files[0].records[5].payload, Mox::Y3DEncodeMesh(mesh)) << "mesh crate";

    // Writing and then loading ties the encoded bytes to what the loader accepts, not only to the
    // encoders.
    ASSERT_TRUE(Mox::Y3DWriter().WriteFolder(folder, Dir(), error)) << error;
    Mox::TestSupport::RecordKeepingRenderManager manager;
    manager.SetMediaPath(Mox::CString(Dir().c_str()), false);
    // LoadScene must still return true after printing both errors, so neither the unknown
    // attribute type nor the missing physics node stops the load.
    std::string printed = Printed([&] { EXPECT_TRUE(manager.LoadScene("level")); });
    // The scene names a physics node this description has no record of.
    EXPECT_EQ(printed, "\t[stage] dynamic-attr: ERROR unsupported type[99]!\n"
                       "\tERROR finding physicsNode: crate-body\n");
    // The geometry node's mesh name must resolve to the mesh record, and the first submesh must
    // hold the very material object the manager keeps under "wood".
    auto* loaded = dynamic_cast<Mox::Geometry*>(manager.GetGroup("crate"));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->mesh, nullptr);
    EXPECT_EQ(loaded->mesh->submeshes.length, 2u);
    EXPECT_EQ(manager.GetMaterial("wood"), loaded->mesh->submeshes.data[0]->GetMaterial());
}

// A "png" line reads its file relative to the description's folder. With no type line the payload
// keeps four bytes per pixel, 22 bytes in all. With "type 1" it keeps red, green and blue only, 18
// bytes, and drops alpha without weighting the colour by it: (0, 255, 0, 128) becomes (0, 255, 0).
TEST_F(Y3DTypedRecordsTest, TexturesFromPng)
{
    const Bytes rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40};
    WritePng("tiles.png", 2, 2, rgba);
    struct Case
    {
        const char* line;
        Bytes pixels;
    };
    const Case cases[] = {
        {"png tiles.png", rgba},
        {"type 1\n  png tiles.png", {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        Y3DFolderSpec folder;
        std::string error;
        ASSERT_TRUE(Mox::Y3DParseDescription(
            std::string("file a.y3d\ntexture tiles\n  ") + c.line + "\n", Dir(), folder, error))
            << error;
        const Bytes& payload = folder.files[0].records[0].payload;
        ASSERT_EQ(payload.size(), 6 + c.pixels.size());
        EXPECT_EQ(payload[1], 2); // width
        EXPECT_EQ(payload[3], 2); // height
        EXPECT_EQ(Bytes(payload.begin() + 6, payload.end()), c.pixels);
    }
}

// Each case must fail, and the error must begin with the given text. The numbers in the messages
// count lines from 1, including the file line.
TEST_F(Y3DTypedRecordsTest, MalformedTypedLinesNameTheirLine)
{
    // One child more than a scene record's u16 count can say.
    std::string tooManyChildren = "file a\nscene s\n  child";
    // The loop runs from 0 through 0xFFFF, 65536 times, so the child line names 65536 children.
    for (int child = 0; child <= 0xFFFF; ++child)
        tooManyChildren += " n";
    struct Case
    {
        std::string text;
        std::string error;
    };
    // The texture case reports the "index" line, because a typed block's own checks run only when
    // the next statement finishes it. The two index cases name whichever of the indices and
    // index-kind lines comes second, so index widths are checked in either order.
    const Case cases[] = {
        {"file a\nmesh m\n  submesh s\n  format position\n  vertex 1 2\n",
         "line 5: too few values for the vertex layout"},
        {"file a\nmesh m\n  vertex 1 2 3\n", "line 3: vertex before any submesh line"},
        {"file a\nmesh m\n  submesh s\n  format 0:4\n  vertex 1\n",
         "line 5: no values can be given for component type 4"},
        {"file a\nmesh m\n  submesh s\n  format colour\n  vertex 1 2 3 256\n",
         "line 5: value 256.000000 out of range for component type 3"},
        {"file a\ntexture t\n  type 2\nindex\n",
         "line 4: a texture needs a png, solid or checker line"},
        {"file a\ntexture t\n  type 5\n  solid 1 1 0xFF\n",
         "line 4: pixels can be made for types 1, 2 and 3 only, not 5"},
        {"file a\ntexture t\n  png missing.png\n", "line 3: cannot read PNG"},
        {"file a\ngroup g\n  attr int n\n", "line 3: attr int needs a value"},
        {"file a\ngroup g\n  attr int n 1.5\n", "line 3: not an attribute: int 1.5"},
        {"file a\ngroup g\n  spin 1\n", "line 3: unknown line \"spin\" in a node"},
        {"file a\nnode 30 n\n", "line 2: node needs a kind from 18 to 23"},
        {"file a\ncamera c scramble\n", "line 2: camera takes a name and optionally \"compress\""},
        {"file a\nfont f\n  glyph 65 1 1\n", "line 3: glyph takes 6 to 7 values"},
        {"file a\nfont f\n  bitmap 65 1\n", "line 3: bitmap takes 3 or more values"},
        {"file a\nfont f\n  bitmap 65 1 X. X\n", "line 3: bitmap rows differ in length"},
        {"file a\nfont f\n  bitmap 65 1 Xx\n", "line 3: a bitmap row holds only X and ., not x"},
        {"file a\nfont f\n  bitmap 65 0 X\n", "line 3: a bitmap glyph needs a scale above 0"},
        {"file a\nfont f\n  bitmap 65 20000 XX\n", "line 3: a bitmap glyph needs a scale above 0"},
        {"scene s\n", "line 1: scene before any file line"},
        // Values and counts wider than their fields are refused, not wrapped.
        {"file a\nmesh m\n  submesh s\n  index-kind 0x11\n  indices 0 256\n",
         "line 5: index 256 does not fit 8 bits"},
        {"file a\nmesh m\n  submesh s\n  indices 65536\n  index-kind 0x12\n",
         "line 5: index 65536 does not fit 16 bits"},
        {tooManyChildren + "\n", "line 3: 65536 children exceed the record's limit of 65535"},
    };
    for (const Case& c : cases)
    {
        // Only the first 100 characters are traced, which keeps the child line of over 130000
        // characters out of the output.
        SCOPED_TRACE(c.text.substr(0, 100));
        Y3DFolderSpec folder;
        std::string error;
        EXPECT_FALSE(Mox::Y3DParseDescription(c.text, Dir(), folder, error));
        // Only the prefix is compared, so an error may carry further text after the expected
        // message.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
    }
}

} // namespace
