#include "GuiTestFonts.h"
#include "gui/GuiCache.h"
#include "gui/GuiCacheImage.h"
#include "gui/GuiCacheLabel.h"
#include "gui/GuiCacheTextBox.h"
#include "gui/SRTFontInfo.h"
#include "gui/SRTImageInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Mox {
namespace {

std::vector<std::string> Rows(const GuiCacheTextBox& box)
{
    std::vector<std::string> rows;
    for (uint32_t row = 0; row < box.rows.length; ++row)
        rows.emplace_back(box.rows.data[row].Data(), box.rows.data[row].Length());
    return rows;
}

// A font packed in a cache of its own: line height 10, every letter advancing 10 (a space
// 5), and a wide "W" advancing 150.
class GuiTextTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<MoxTest::TestGlyph> glyphs = MoxTest::LetterGlyphs(6, 8, 10);
        glyphs.push_back({'W', 12, 8, 150, 0, 0, 0xFFFFFFFFu});
        glyphs.push_back({0xE9, 6, 8, 7, 0, 0, 0xFFFFFFFFu}); // a Latin-1 byte
        manager.fonts["font"] = {10, glyphs};
        ASSERT_NE(manager.guiCache->AddFontResource("font"), nullptr);
        testing::internal::CaptureStdout();
        manager.guiCache->InitializeRTCache();
        testing::internal::GetCapturedStdout();
        font = manager.guiCache->fontInfos.data[0];
    }

    MoxTest::GuiRecordingRenderManager manager;
    SRTFontInfo* font = nullptr;
};

TEST_F(GuiTextTest, TextBoxRowsWrapAtSpacesLineBreaksAndLongWords)
{
    struct Case
    {
        const char* text;
        float width;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"aaaa aaaa aaaa", 100, {"aaaa aaaa", "aaaa"}},
        // The tenth letter reaches the width; letters 0 to 7 form the first row.
        {"abcdefghijklmno", 100, {"abcdefgh", "ijklmno"}},
        {"ab\ncd", 100, {"ab", "cd"}},
        {"ab\n\n\ncd", 100, {"ab", "cd"}},
        {"  ab  \n  cd  ", 100, {"ab", "cd"}},
        // Ending in a space or a line break stops at the end, with no empty last row.
        {"abc ", 100, {"abc"}},
        {"abc   ", 100, {"abc"}},
        {"abc\n", 100, {"abc"}},
        {"abc\n \n ", 100, {"abc"}},
        // A glyph wider than the box, or no width at all: one glyph per row.
        {"WWW", 100, {"W", "W", "W"}},
        {"aWb", 100, {"a", "W", "b"}},
        {"abc", 0, {"a", "b", "c"}},
        {"abc", -5, {"a", "b", "c"}},
        {"ab cd", 0, {"a", "b", "c", "d"}},
        // A paragraph's first two glyphs reach the width, neither alone: one glyph per row
        // from the start, with no empty row before the first.
        {"abcd", 20, {"a", "b", "c", "d"}},
        {"abcd", 15, {"a", "b", "c", "d"}},
        {"ab\ncd", 15, {"a", "b", "c", "d"}},
        // Bytes with no glyph move nothing and still stay in the text.
        {"a%%b", 100, {"a%%b"}},
        {"\xE9\xE9", 100, {"\xE9\xE9"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" width " << c.width);
        GuiCacheTextBox box(font, CString(c.text), 0, 0, c.width);
        EXPECT_EQ(Rows(box), c.rows);
        EXPECT_EQ(box.GetH(), 15.0f * float(c.rows.size()));
    }
}

TEST_F(GuiTextTest, AnEmptyTextKeepsTheHeightAndDrawsNothing)
{
    GuiCacheTextBox box(font, CString("aaaa aaaa aaaa"), 0, 0, 100);
    EXPECT_EQ(box.GetH(), 30.0f);
    box.SetText(CString(""));
    EXPECT_EQ(box.rows.length, 0u);
    EXPECT_EQ(box.GetH(), 30.0f);
    GuiVertexArray vertices;
    GuiBatchArray batches;
    unsigned cursor = 0;
    box.Initialize(vertices, batches, cursor, cursor);
    EXPECT_EQ(vertices.length, 0u);
    EXPECT_EQ(batches.length, 0u);

    // A new width wraps again.
    box.SetText(CString("aaaa aaaa aaaa"));
    box.SetW(200);
    EXPECT_EQ(Rows(box), (std::vector<std::string>{"aaaa aaaa aaaa"}));
    EXPECT_EQ(box.GetH(), 15.0f);
}

TEST_F(GuiTextTest, TextBoxRowsAreDrawnALineAndAHalfApart)
{
    GuiCacheTextBox box(font, CString("ab c"), 3, 20, 25);
    ASSERT_EQ(Rows(box), (std::vector<std::string>{"ab", "c"}));
    GuiVertexArray vertices;
    GuiBatchArray batches;
    unsigned cursor = 0;
    box.Initialize(vertices, batches, cursor, cursor);
    ASSERT_EQ(vertices.length, 18u);
    EXPECT_EQ(box.vertexCount, 18u);
    // Bottom-left of "b": pen 13, baseline 20, glyph 8 tall; of "c": the next row's pen.
    EXPECT_EQ(vertices.data[6].x, 13.0f);
    EXPECT_EQ(vertices.data[6].y, 28.0f);
    EXPECT_EQ(vertices.data[12].x, 3.0f);
    EXPECT_EQ(vertices.data[12].y, 43.0f);
}

TEST_F(GuiTextTest, LabelMeasuresSpacesAsHalfALineAndUnknownBytesAsNothing)
{
    struct Case
    {
        const char* text;
        float width;
    };
    const Case cases[] = {{"a b", 25}, {"ab", 20}, {"", 0}, {"a%b", 20}, {"W", 150}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        GuiCacheLabel label(font, CString(c.text), 0, 0);
        EXPECT_EQ(label.GetW(), c.width);
        EXPECT_EQ(label.GetH(), 10.0f);
    }
    // Measured once per text.
    GuiCacheLabel label(font, CString("ab"), 0, 0);
    EXPECT_EQ(label.GetW(), 20.0f);
    label.SetText(CString("abc"));
    EXPECT_EQ(label.GetW(), 30.0f);
}

TEST_F(GuiTextTest, LabelKeepsItsBaselineThreeQuartersOfALineBelowTheTop)
{
    GuiCacheLabel label(font, CString("ab"), 0, 0);
    label.SetPosition(10, 20);
    EXPECT_EQ(label.GetX(), 10.0f);
    // 10 x 3 / 4 rounded down is 7.
    EXPECT_EQ(label.GetY(), 27.0f);
    EXPECT_TRUE(label.dirty);

    GuiVertexArray vertices;
    GuiBatchArray batches;
    unsigned cursor = 0;
    label.Initialize(vertices, batches, cursor, cursor);
    ASSERT_EQ(vertices.length, 12u);
    EXPECT_EQ(label.vertexCount, 12u);
    // Glyphs sit on the baseline less their y offset (0 here), pens 10 apart.
    EXPECT_EQ(vertices.data[2].x, 10.0f);
    EXPECT_EQ(vertices.data[2].y, 27.0f);
    EXPECT_EQ(vertices.data[8].x, 20.0f);
    EXPECT_EQ(vertices.data[0].y, 35.0f);
    // One page, one batch for both glyphs.
    EXPECT_EQ(batches.length, 2u);
    EXPECT_EQ(label.batchWords, 2u);
}

// An image info placed at page texels (100, 200) to (150, 220) of a 1024 page.
SRTImageInfo PlacedInfo()
{
    SRTImageInfo info;
    info.width = 50;
    info.height = 20;
    auto at = [](uint32_t x, uint32_t y) {
        return SGuiCorner{uint16_t(x * 32767u / 1024u), uint16_t(y * 32767u / 1024u)};
    };
    info.uv[kCornerTopLeft] = at(100, 200);
    info.uv[kCornerTopRight] = at(150, 200);
    info.uv[kCornerBottomRight] = at(150, 220);
    info.uv[kCornerBottomLeft] = at(100, 220);
    return info;
}

TEST(GuiCacheImage, NewItemIsDirtyVisibleAndWhiteAtItsInfosSize)
{
    SRTImageInfo info = PlacedInfo();
    GuiCacheImage image(&info, 5, 6);
    EXPECT_TRUE(image.dirty);
    EXPECT_TRUE(image.IsVisible());
    EXPECT_EQ(image.GetColor(), 0xFFFFFFFFu);
    EXPECT_EQ(image.GetW(), 50.0f);
    EXPECT_EQ(image.GetH(), 20.0f);
    image.dirty = false;
    image.SetVisible(true);
    EXPECT_FALSE(image.dirty);
    image.SetColor(0xFFFFFFFFu);
    EXPECT_TRUE(image.dirty);
}

TEST(GuiCacheImage, ClippedImageTurnsItsCornersAndShiftsByItsExtent)
{
    SRTImageInfo info = PlacedInfo();
    const SGuiCorner* uv = info.uv;
    GuiCacheImage image(&info, 10, 10);
    image.SetClipInfo(new SGuiCacheImageClipInfo{30, 40, 1, 0, 0, 1, 0, 0});
    EXPECT_EQ(image.GetW(), 30.0f);
    EXPECT_EQ(image.GetH(), 40.0f);

    GuiVertexArray vertices;
    GuiBatchArray batches;
    unsigned cursor = 0;
    image.Initialize(vertices, batches, cursor, cursor);
    ASSERT_EQ(vertices.length, 6u);
    // Identity: drawn at the clip size, the top-left vertex carrying corner c1, the
    // bottom-left c0.
    EXPECT_EQ(vertices.data[2].x, 10.0f);
    EXPECT_EQ(vertices.data[2].y, 10.0f);
    EXPECT_EQ(vertices.data[1].x, 40.0f);
    EXPECT_EQ(vertices.data[1].y, 50.0f);
    EXPECT_EQ(uint16_t(vertices.data[2].u), uv[kCornerTopRight].u);
    EXPECT_EQ(uint16_t(vertices.data[2].v), uv[kCornerTopRight].v);
    EXPECT_EQ(uint16_t(vertices.data[0].u), uv[kCornerTopLeft].u);
    EXPECT_EQ(uint16_t(vertices.data[5].u), uv[kCornerBottomRight].u);

    // e = 1 shifts every u by the image's width in the page.
    image.GetClipInfo()->e = 1;
    vertices.length = 0;
    batches.length = 0;
    image.Initialize(vertices, batches, cursor, cursor);
    const int du = int(uv[kCornerTopRight].u) - int(uv[kCornerBottomLeft].u);
    EXPECT_EQ(int(vertices.data[2].u), int(uv[kCornerTopRight].u) + du);
    EXPECT_EQ(int(vertices.data[0].u), int(uv[kCornerTopLeft].u) + du);
    EXPECT_EQ(uint16_t(vertices.data[0].v), uv[kCornerTopLeft].v);
}

TEST(GuiCacheImage, TexelCoordinatesPastTheShortRangeWrapInsteadOfOverflowing)
{
    struct Case
    {
        float value;
        int16_t narrowed;
    };
    const Case cases[] = {
        {0.0f, 0},   {32767.0f, 32767},  {32768.0f, -32768}, {40000.5f, -25536}, {65536.0f, 0},
        {-1.9f, -1}, {-32769.0f, 32767}, {1e12f, 0},         {-1e12f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GuiClipCoordinate(c.value), c.narrowed) << c.value;

    // A transform that scales far past the page stays defined.
    SRTImageInfo info = PlacedInfo();
    GuiCacheImage image(&info, 0, 0);
    image.SetClipInfo(new SGuiCacheImageClipInfo{10, 10, 1e30f, 0, 0, 1e30f, 3, 3});
    GuiVertexArray vertices;
    GuiBatchArray batches;
    unsigned cursor = 0;
    image.Initialize(vertices, batches, cursor, cursor);
    EXPECT_EQ(vertices.length, 6u);
}

} // namespace
} // namespace Mox
