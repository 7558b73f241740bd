#include "gui/GuiCache.h"
#include "GuiTestFonts.h"
#include "gui/GuiCacheImage.h"
#include "gui/GuiCacheLabel.h"
#include "gui/GuiCacheTextBox.h"
#include "gui/SImageResource.h"
#include "gui/SRTFontInfo.h"
#include "gui/SRTImageInfo.h"
#include "scene/STexture.h"
#include "scenefile/Y3DRecordKinds.h"
#include "support/TempFolder.h"
#include "support/TestPng.h"
#include "y3dwrite/Y3DResourceWriter.h"
#include "y3dwrite/Y3DWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace Mox {
namespace {

struct PageSize
{
    uint32_t width, height;
    bool operator==(const PageSize& other) const
    {
        return width == other.width && height == other.height;
    }
};

std::ostream& operator<<(std::ostream& out, const PageSize& size)
{
    return out << size.width << " x " << size.height;
}

class GuiCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.Path().empty());
        cache().SetResourcePath(folder.Path().c_str());
    }

    GuiCache& cache() { return *manager.guiCache; }

    // Writes a solid image and registers it.
    void AddImage(const std::string& name, uint32_t width, uint32_t height,
                  uint32_t rgba = 0xFF0000FFu)
    {
        ASSERT_TRUE(MoxTest::WriteSolidPng(folder.File(name), width, height, rgba));
        ASSERT_NE(cache().AddImageResource(name.c_str()), nullptr) << name;
    }

    // Packs, answering what was printed.
    std::string Pack()
    {
        testing::internal::CaptureStdout();
        cache().InitializeRTCache();
        return testing::internal::GetCapturedStdout();
    }

    std::vector<PageSize> PageSizes()
    {
        std::vector<PageSize> sizes;
        for (uint32_t page = 0; page < cache().pages.length; ++page)
        {
            const STexture* record = PageRecord(page);
            sizes.push_back({record->width, record->height});
        }
        return sizes;
    }

    const STexture* PageRecord(uint32_t page)
    {
        return static_cast<TestSupport::RecordTexture*>(cache().pages.data[page])->record;
    }

    SRTImageInfo* Info(const char* name)
    {
        for (uint32_t index = 0; index < cache().imageInfos.length; ++index)
            if (cache().imageInfos.data[index]->name.IsEqual(name))
                return cache().imageInfos.data[index];
        return nullptr;
    }

    // Where the image was placed, in page pixels, from its corners.
    std::pair<uint32_t, uint32_t> PlacedAt(const char* name)
    {
        const SRTImageInfo* info = Info(name);
        const STexture* page = PageRecord(info->page);
        uint32_t u = std::min(info->uv[kCornerTopLeft].u, info->uv[kCornerBottomLeft].u);
        uint32_t v = std::min(info->uv[kCornerTopLeft].v, info->uv[kCornerTopRight].v);
        // Undo a * 32767 / side, rounding up to the texel.
        return {uint32_t((uint64_t(u) * page->width + 32766) / 32767),
                uint32_t((uint64_t(v) * page->height + 32766) / 32767)};
    }

    TempFolder folder{"gui-cache"};
    MoxTest::GuiRecordingRenderManager manager;
};

TEST_F(GuiCacheTest, OneImageOfAPageFillsItWithItsBorder)
{
    // 126 x 126 and its border of one texel fill 128 x 128; an image of a whole page's
    // side has no room for a border, nor needs one: it ends at the page's edges.
    struct Case
    {
        uint32_t side;
        uint16_t near, far; // the corners' coordinates
    };
    const Case cases[] = {
        {126, uint16_t(1u * 32767u / 128u), uint16_t(127u * 32767u / 128u)},
        {1024, 0, 32767},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.side);
        MoxTest::GuiRecordingRenderManager own;
        own.guiCache->SetResourcePath(folder.Path().c_str());
        ASSERT_TRUE(MoxTest::WriteSolidPng(folder.File("full.png"), c.side, c.side, 0xFF0000FFu));
        ASSERT_NE(own.guiCache->AddImageResource("full.png"), nullptr);
        testing::internal::CaptureStdout();
        own.guiCache->InitializeRTCache();
        const uint32_t pageSide = c.side == 126 ? 128 : 1024;
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "gui-cachetex: " + std::to_string(pageSide) + " x " + std::to_string(pageSide) +
                      "\n");
        ASSERT_TRUE(own.guiCache->initialized);
        ASSERT_EQ(own.guiCache->pages.length, 1u);
        const SRTImageInfo* info = own.guiCache->imageInfos.data[0];
        EXPECT_EQ(info->page, 0u);
        const uint16_t expected[4][2] = {
            {c.near, c.near}, {c.far, c.near}, {c.far, c.far}, {c.near, c.far}};
        for (unsigned corner = 0; corner < kCornerCount; ++corner)
        {
            EXPECT_EQ(info->uv[corner].u, expected[corner][0]) << corner;
            EXPECT_EQ(info->uv[corner].v, expected[corner][1]) << corner;
        }
        // The sources are gone once packed; the pixels are in the page, to its corners.
        EXPECT_EQ(own.guiCache->images.length, 0u);
        EXPECT_EQ(own.guiCache->imageNames.length, 0u);
        const STexture* page =
            static_cast<TestSupport::RecordTexture*>(own.guiCache->pages.data[0])->record;
        EXPECT_EQ(page->type, kPixelRGBA);
        const size_t last = (size_t(page->width) * page->height - 1) * 4;
        for (size_t at : {size_t(0), last})
        {
            EXPECT_EQ(page->pixels[at], 0xFF) << at;
            EXPECT_EQ(page->pixels[at + 1], 0x00) << at;
            EXPECT_EQ(page->pixels[at + 3], 0xFF) << at;
        }
    }
}

// A stretched image is filtered across its edges, half a texel past them: each image lies
// inside a border one texel wide of copies of its own edge pixels, so what is read there
// is its own colour, not the next image's nor the empty page's.
TEST_F(GuiCacheTest, AnImageLiesInsideABorderOfItsOwnEdgePixels)
{
    struct Case
    {
        uint32_t width, height;
        PageSize page;
        uint32_t ownX, roomWidth; // across; down, the border is always there
    };
    const Case cases[] = {
        {3, 2, {128, 128}, 1, 5},
        // Too wide for both borders: the left one only, the right edge at the page's edge.
        {1023, 2, {1024, 512}, 1, 1024},
        {1024, 2, {1024, 512}, 0, 1024},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        MoxTest::GuiRecordingRenderManager own;
        own.guiCache->SetResourcePath(folder.Path().c_str());
        // Every pixel different, so a copy from the wrong place shows.
        std::vector<uint8_t> rgba(size_t(c.width) * c.height * 4);
        for (size_t index = 0; index < rgba.size(); ++index)
            rgba[index] = uint8_t(index * 37 + index / 4 + 1);
        ASSERT_TRUE(MoxTest::WriteRgbaPng(folder.File("edges.png"), c.width, c.height, rgba));
        ASSERT_NE(own.guiCache->AddImageResource("edges.png"), nullptr);
        testing::internal::CaptureStdout();
        own.guiCache->InitializeRTCache();
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(own.guiCache->pages.length, 1u);
        const STexture* page =
            static_cast<TestSupport::RecordTexture*>(own.guiCache->pages.data[0])->record;
        EXPECT_EQ((PageSize{page->width, page->height}), c.page);

        // Each texel of the room is the image's pixel nearest to it.
        const uint32_t ownY = 1;
        size_t wrong = 0;
        for (uint32_t y = 0; y < c.height + 2; ++y)
        {
            for (uint32_t x = 0; x < c.roomWidth; ++x)
            {
                const uint32_t column = std::min(std::max(x, c.ownX) - c.ownX, c.width - 1);
                const uint32_t row = std::min(std::max(y, ownY) - ownY, c.height - 1);
                const uint8_t* source = rgba.data() + (size_t(row) * c.width + column) * 4;
                const uint8_t* texel = page->pixels + (size_t(y) * page->width + x) * 4;
                if (std::memcmp(source, texel, 4) != 0 && wrong++ < 3)
                    ADD_FAILURE() << "texel " << x << ", " << y << " is not pixel " << column
                                  << ", " << row;
            }
        }
        EXPECT_EQ(wrong, 0u);

        // The corners name the image's own pixels, not its border.
        const SRTImageInfo* info = own.guiCache->imageInfos.data[0];
        EXPECT_EQ(info->uv[kCornerTopLeft].u, uint16_t(c.ownX * 32767u / page->width));
        EXPECT_EQ(info->uv[kCornerTopLeft].v, uint16_t(ownY * 32767u / page->height));
        EXPECT_EQ(info->uv[kCornerBottomRight].u,
                  uint16_t((c.ownX + c.width) * 32767u / page->width));
        EXPECT_EQ(info->uv[kCornerBottomRight].v,
                  uint16_t((ownY + c.height) * 32767u / page->height));
    }
}

TEST_F(GuiCacheTest, PagesGrowThroughEverySizeUpToTheLargest)
{
    struct Case
    {
        uint32_t width, height;
        PageSize page;
    };
    // Each image takes its size and a border of one texel all round.
    const Case cases[] = {
        {126, 126, {128, 128}},
        {198, 98, {256, 128}},
        {198, 198, {256, 256}},
        {298, 198, {512, 256}},
        {298, 298, {512, 512}},
        {598, 298, {1024, 512}},
        {598, 598, {1024, 1024}},
        {1024, 1024, {1024, 1024}},
        {1023, 1023, {1024, 1024}},
        // The border is what takes a page's side to the next size.
        {128, 128, {256, 256}},
        {127, 126, {256, 128}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        MoxTest::GuiRecordingRenderManager own;
        own.guiCache->SetResourcePath(folder.Path().c_str());
        ASSERT_TRUE(MoxTest::WriteSolidPng(folder.File("one.png"), c.width, c.height, 0x00FF00FFu));
        ASSERT_NE(own.guiCache->AddImageResource("one.png"), nullptr);
        testing::internal::CaptureStdout();
        own.guiCache->InitializeRTCache();
        const std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_EQ(own.guiCache->pages.length, 1u);
        const STexture* page =
            static_cast<TestSupport::RecordTexture*>(own.guiCache->pages.data[0])->record;
        EXPECT_EQ((PageSize{page->width, page->height}), c.page);
        EXPECT_EQ(printed, "gui-cachetex: " + std::to_string(c.page.width) + " x " +
                               std::to_string(c.page.height) + "\n");
    }
}

TEST_F(GuiCacheTest, ASmallImageBesideALargeOneGrowsThePageRatherThanOverlapping)
{
    // 100 x 100 and 50 x 50 with their borders cannot share 128 x 128: the second page
    // size takes both, the small image to the right of the large one, each inside its
    // border.
    AddImage("small.png", 50, 50);
    AddImage("large.png", 100, 100);
    EXPECT_EQ(Pack(), "gui-cachetex: 256 x 128\n");
    EXPECT_EQ(PlacedAt("large.png"), std::make_pair(1u, 1u));
    EXPECT_EQ(PlacedAt("small.png"), std::make_pair(103u, 1u));
}

TEST_F(GuiCacheTest, OfEqualAreasTheLaterRegisteredIsPlacedFirst)
{
    AddImage("first.png", 20, 10);
    AddImage("second.png", 10, 20);
    Pack();
    EXPECT_EQ(PlacedAt("second.png"), std::make_pair(1u, 1u));
    EXPECT_NE(PlacedAt("first.png"), std::make_pair(1u, 1u));
}

TEST_F(GuiCacheTest, ATurnedImageIsCopiedAsTheTextureCopyTurnsItWithTurnedCorners)
{
    // 20 x 130 with its border, 22 x 132, fits 256 x 128 only lying down.
    std::vector<uint8_t> rgba(20 * 130 * 4);
    for (size_t index = 0; index < rgba.size(); ++index)
        rgba[index] = uint8_t(index * 31 + 7);
    ASSERT_TRUE(MoxTest::WriteRgbaPng(folder.File("tall.png"), 20, 130, rgba));
    ASSERT_NE(cache().AddImageResource("tall.png"), nullptr);
    EXPECT_EQ(Pack(), "gui-cachetex: 256 x 128\n");

    // The same copy made by hand into a blank page of that size, one texel in from the
    // room's corner, and the room's border made of the nearest copied texel.
    STexture expected{kPixelRGBA, 256, 128, false, new uint8_t[256 * 128 * 4]()};
    STextureCopyRGBAData(&expected, rgba.data(), 1, 1, 130, 20, true);
    for (uint32_t y = 0; y < 22; ++y)
    {
        for (uint32_t x = 0; x < 132; ++x)
        {
            const uint32_t nearX = std::min(std::max(x, 1u), 130u);
            const uint32_t nearY = std::min(std::max(y, 1u), 20u);
            std::memcpy(expected.pixels + (y * 256 + x) * 4,
                        expected.pixels + (nearY * 256 + nearX) * 4, 4);
        }
    }
    const STexture* page = PageRecord(0);
    EXPECT_EQ(std::memcmp(page->pixels, expected.pixels, 256 * 128 * 4), 0);
    // The source's top-left pixel lies at the page's (130, 1), and in the border beside it.
    EXPECT_EQ(std::memcmp(page->pixels + (256 + 130) * 4, rgba.data(), 4), 0);
    EXPECT_EQ(std::memcmp(page->pixels + 131 * 4, rgba.data(), 4), 0);
    delete[] expected.pixels;

    const SRTImageInfo* info = Info("tall.png");
    const uint16_t left = uint16_t(1u * 32767u / 256u);
    const uint16_t right = uint16_t(131u * 32767u / 256u);
    const uint16_t top = uint16_t(1u * 32767u / 128u);
    const uint16_t bottom = uint16_t(21u * 32767u / 128u);
    const uint16_t corners[4][2] = {{right, top}, {right, bottom}, {left, bottom}, {left, top}};
    for (unsigned corner = 0; corner < kCornerCount; ++corner)
    {
        EXPECT_EQ(info->uv[corner].u, corners[corner][0]) << corner;
        EXPECT_EQ(info->uv[corner].v, corners[corner][1]) << corner;
    }
}

TEST_F(GuiCacheTest, WhatNoPageCanHoldIsLeftOutAndPackingEnds)
{
    AddImage("wide.png", 1100, 10);
    AddImage("small.png", 10, 10);
    const std::string printed = Pack();
    EXPECT_EQ(printed,
              "gui-cachetex: an image of 1100 x 10 does not fit a 1024 x 1024 page, left out\n"
              "gui-cachetex: 128 x 128\n");
    EXPECT_TRUE(cache().initialized);
    const SRTImageInfo* wide = Info("wide.png");
    EXPECT_EQ(wide->page, 0u);
    for (unsigned corner = 0; corner < kCornerCount; ++corner)
        EXPECT_EQ(wide->uv[corner].u + wide->uv[corner].v, 0);
    EXPECT_EQ(PlacedAt("small.png"), std::make_pair(1u, 1u));
    // An item of the image left out draws nothing; the next one draws as ever.
    GuiCacheImage* wideItem = cache().AddImage("wide.png", 0, 0);
    ASSERT_NE(wideItem, nullptr);
    cache().AddImage("small.png", 0, 0);
    cache().Update();
    EXPECT_EQ(cache().vertices.length, 6u);
    EXPECT_EQ(
        std::vector<uint32_t>(cache().batches.data, cache().batches.data + cache().batches.length),
        (std::vector<uint32_t>{0, 0}));
    wideItem->SetX(3);
    cache().Update();
    EXPECT_EQ(cache().vertices.length, 6u);
}

TEST_F(GuiCacheTest, WhatOverflowsALargestPageStartsTheNextPageSmall)
{
    AddImage("huge.png", 1000, 1000);
    AddImage("rest.png", 100, 100);
    EXPECT_EQ(Pack(), "gui-cachetex: 1024 x 1024\ngui-cachetex: 128 x 128\n");
    EXPECT_EQ(Info("huge.png")->page, 0u);
    EXPECT_EQ(Info("rest.png")->page, 1u);
}

TEST_F(GuiCacheTest, GlyphsArePackedWithTheirFontsInfo)
{
    manager.fonts["big"] = {
        16, {{'A', 8, 12, 9, 1, 11, 0x00FF00FFu}, {'B', 4, 4, 5, 0, 4, 0x0000FFFFu}}};
    manager.fonts["empty"] = {10, {}};
    ASSERT_NE(cache().AddFontResource("big"), nullptr);
    ASSERT_NE(cache().AddFontResource("empty"), nullptr);
    // Registered once, loaded once.
    EXPECT_EQ(cache().AddFontResource("big"), cache().fonts.data[0]);
    EXPECT_EQ(manager.fontLoads, 2);
    EXPECT_EQ(cache().AddFontResource("none"), nullptr);
    Pack();
    ASSERT_EQ(cache().fontInfos.length, 2u);
    const SRTFontInfo& big = *cache().fontInfos.data[0];
    EXPECT_EQ(big.count, 2);
    EXPECT_EQ(big.lineHeight, 16);
    EXPECT_EQ(big.advances[0], 9);
    EXPECT_EQ(big.yOffsets[1], 4);
    // The larger glyph first, at the page's corner.
    EXPECT_EQ(big.uvs[0].c[kCornerTopLeft].u, 0);
    EXPECT_EQ(big.uvs[0].c[kCornerBottomRight].u, uint16_t(8u * 32767u / 128u));
    EXPECT_NE(big.uvs[1].c[kCornerBottomRight].u, 0);
    const SRTFontInfo& empty = *cache().fontInfos.data[1];
    EXPECT_EQ(empty.count, 0);
    EXPECT_TRUE(empty.codes.empty());
    EXPECT_TRUE(empty.uvs.empty());
    EXPECT_EQ(cache().fonts.length, 0u);
}

// A glyph is drawn at its own size on whole pixels, so it is packed without a border:
// right beside the border of the image before it.
TEST_F(GuiCacheTest, GlyphsBesideAnImageTakeNoBorder)
{
    AddImage("panel.png", 10, 10);
    manager.fonts["font"] = {16, {{'A', 8, 12, 9, 0, 12, 0xFFFFFFFFu}}};
    ASSERT_NE(cache().AddFontResource("font"), nullptr);
    EXPECT_EQ(Pack(), "gui-cachetex: 128 x 128\n");
    EXPECT_EQ(PlacedAt("panel.png"), std::make_pair(1u, 1u));
    const SGuiCorner* glyph = cache().fontInfos.data[0]->uvs[0].c;
    EXPECT_EQ(glyph[kCornerTopLeft].u, uint16_t(12u * 32767u / 128u));
    EXPECT_EQ(glyph[kCornerTopLeft].v, 0);
    EXPECT_EQ(glyph[kCornerBottomRight].u, uint16_t(20u * 32767u / 128u));
    EXPECT_EQ(glyph[kCornerBottomRight].v, uint16_t(12u * 32767u / 128u));
}

TEST_F(GuiCacheTest, GlyphsWithoutAreaTakeNoRoom)
{
    // One glyph with pixels and a full font's worth without area: none of those is given
    // a place, so they cost the packing nothing, and they still draw (as nothing).
    std::vector<MoxTest::TestGlyph> glyphs{{'A', 8, 12, 9, 0, 0, 0xFFFFFFFFu}};
    for (uint32_t glyph = 1; glyph < 65535; ++glyph)
    {
        const auto width = uint16_t(glyph % 3 == 1 ? 4 : 0);
        const auto height = uint16_t(glyph % 3 == 2 ? 4 : 0);
        glyphs.push_back({uint16_t(glyph), width, height, 3, 0, 0, 0xFFFFFFFFu});
    }
    manager.fonts["zero"] = {16, glyphs};
    ASSERT_NE(cache().AddFontResource("zero"), nullptr);
    EXPECT_EQ(Pack(), "gui-cachetex: 128 x 128\n");
    const SRTFontInfo& font = *cache().fontInfos.data[0];
    EXPECT_EQ(font.uvs[0].c[kCornerBottomRight].u, uint16_t(8u * 32767u / 128u));
    EXPECT_EQ(font.uvs[0].c[kCornerBottomRight].v, uint16_t(12u * 32767u / 128u));
    size_t placed = 0;
    for (uint32_t glyph = 1; glyph < font.count; ++glyph)
    {
        placed += font.pages[glyph] != 0;
        for (unsigned corner = 0; corner < kCornerCount; ++corner)
            placed += font.uvs[glyph].c[corner].u != 0 || font.uvs[glyph].c[corner].v != 0;
    }
    EXPECT_EQ(placed, 0u);
    // 'a' is 4 x 0, 'b' 0 x 4: three quads, on the one page.
    ASSERT_NE(cache().AddLabel("zero", "aAb", 0, 20), nullptr);
    cache().Update();
    EXPECT_EQ(cache().vertices.length, 18u);
    EXPECT_EQ(cache().batches.length, 2u);
}

TEST_F(GuiCacheTest, RegistrationFindsTheSameRecordAndLoadsOnce)
{
    AddImage("once.png", 4, 4);
    SImageResource* first = cache().images.data[0];
    // Gone from the folder: a second registration must not load it again.
    ASSERT_EQ(std::remove(folder.File("once.png").c_str()), 0);
    EXPECT_EQ(cache().AddImageResource("once.png"), first);
    EXPECT_EQ(cache().images.length, 1u);

    // A link may lead anywhere: refused like a name that climbs out. A leading "/" adds
    // nothing to the folder's path.
    std::filesystem::create_symlink("/etc/passwd", folder.File("linked.png"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(cache().AddImageResource("../outside.png"), nullptr);
    EXPECT_EQ(cache().AddImageResource("/etc/passwd"), nullptr);
    EXPECT_EQ(cache().AddImageResource("linked.png"), nullptr);
    EXPECT_EQ(cache().AddImageResource("missing.png"), nullptr);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "ERROR: image \"../outside.png\" not loaded: not a name inside the media "
                       "folder\n"
                       "ERROR: image \"" +
                           folder.File("/etc/passwd") +
                           "\" not loaded: cannot open it\n"
                           "ERROR: image \"linked.png\" not loaded: not a name inside the media "
                           "folder\n"
                           "ERROR: image \"" +
                           folder.File("missing.png") + "\" not loaded: cannot open it\n");
    EXPECT_EQ(cache().images.length, 1u);
}

TEST_F(GuiCacheTest, NothingRegisteredPacksNothing)
{
    EXPECT_EQ(Pack(), "");
    EXPECT_FALSE(cache().initialized);
    EXPECT_EQ(cache().pages.length, 0u);
}

TEST_F(GuiCacheTest, UnknownNamesMakeNoItemAndPrintTheirLine)
{
    AddImage("known.png", 4, 4);
    manager.fonts["font"] = {10, MoxTest::LetterGlyphs(4, 4, 5)};
    cache().AddFontResource("font");
    Pack();
    testing::internal::CaptureStdout();
    EXPECT_EQ(cache().AddImage("unknown.png", 0, 0), nullptr);
    EXPECT_EQ(cache().AddLabel("nofont", "x", 0, 0), nullptr);
    EXPECT_EQ(cache().AddTextBox("nofont", "x", 0, 0, 10), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: missing GuiImageResource \"unknown.png\"!\n"
              "ERROR: missing GuiFontResource \"nofont\"!\n"
              "ERROR: missing GuiFontResource \"nofont\"!\n");
    EXPECT_NE(cache().AddImage("known.png", 0, 0), nullptr);
    EXPECT_NE(cache().AddLabel("font", "ab", 0, 0), nullptr);
    EXPECT_EQ(cache().items.length, 2u);
}

// A copy of the arrays' bytes, to compare frames.
std::vector<uint8_t> Bytes(const GuiCache& cache)
{
    std::vector<uint8_t> bytes(cache.vertices.length * sizeof(SGuiVtx) +
                               cache.batches.length * sizeof(uint32_t));
    std::memcpy(bytes.data(), cache.vertices.data, cache.vertices.length * sizeof(SGuiVtx));
    std::memcpy(bytes.data() + cache.vertices.length * sizeof(SGuiVtx), cache.batches.data,
                cache.batches.length * sizeof(uint32_t));
    return bytes;
}

class GuiCacheUpdateTest : public GuiCacheTest
{
protected:
    void SetUp() override
    {
        GuiCacheTest::SetUp();
        // One page of 1024 taken by "a"; "b" goes to a second page; "c" fits beside "a".
        AddImage("a.png", 1000, 1000, 0xFF0000FFu);
        AddImage("b.png", 100, 100, 0x00FF00FFu);
        AddImage("c.png", 20, 20, 0x0000FFFFu);
        Pack();
        ASSERT_EQ(Info("a.png")->page, 0u);
        ASSERT_EQ(Info("b.png")->page, 1u);
        ASSERT_EQ(Info("c.png")->page, 0u);
    }
};

TEST_F(GuiCacheUpdateTest, BatchesFollowPageChangesInItemOrder)
{
    // The list's room doubles, so a frame of many page changes copies it a few times, not
    // once for each batch.
    struct Case
    {
        std::vector<const char*> images;
        std::vector<uint32_t> batches;
        uint32_t room;
    };
    const Case cases[] = {
        {{"a.png", "b.png", "c.png"}, {0, 0, 1, 6, 0, 12}, 8},
        {{"a.png", "c.png", "b.png"}, {0, 0, 1, 12}, 4},
        {{"b.png"}, {1, 0}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.images.size());
        // A cache of its own for the items, over this fixture's packed infos.
        MoxTest::GuiRecordingRenderManager own;
        GuiCache& fresh = *own.guiCache;
        for (const char* name : c.images)
            fresh.items.Add(new GuiCacheImage(Info(name), 0, 0));
        fresh.NoteDirty(0);
        fresh.Update();
        EXPECT_EQ(
            std::vector<uint32_t>(fresh.batches.data, fresh.batches.data + fresh.batches.length),
            c.batches);
        EXPECT_EQ(fresh.batches.size, c.room);
        EXPECT_EQ(fresh.vertices.length, 6 * c.images.size());
    }
}

TEST_F(GuiCacheUpdateTest, AnUnchangedFrameLeavesBothArraysAsTheyWere)
{
    GuiCacheImage* a = cache().AddImage("a.png", 1, 2);
    GuiCacheImage* b = cache().AddImage("b.png", 3, 4);
    cache().AddImage("c.png", 5, 6);
    cache().Update();
    ASSERT_EQ(cache().vertices.length, 18u);
    const std::vector<uint8_t> before = Bytes(cache());
    const SGuiVtx* vertexBlock = cache().vertices.data;
    const uint32_t* batchBlock = cache().batches.data;
    cache().Update();
    EXPECT_EQ(Bytes(cache()), before);
    EXPECT_EQ(cache().vertices.data, vertexBlock);
    EXPECT_EQ(cache().batches.data, batchBlock);
    EXPECT_FALSE(a->dirty);

    // Re-setting the same visibility is no change either.
    a->SetVisible(true);
    EXPECT_FALSE(a->dirty);
    cache().Update();
    EXPECT_EQ(Bytes(cache()), before);

    // The same colour again is a change: re-emitted, byte for byte the same.
    b->SetColor(0xFFFFFFFFu);
    EXPECT_TRUE(b->dirty);
    cache().Update();
    EXPECT_EQ(Bytes(cache()), before);
}

TEST_F(GuiCacheUpdateTest, HidingTheFirstOfThreeMovesTheOthersToTheFront)
{
    GuiCacheImage* a = cache().AddImage("a.png", 0, 0);
    GuiCacheImage* b = cache().AddImage("b.png", 10, 0);
    GuiCacheImage* c = cache().AddImage("c.png", 20, 0);
    cache().Update();
    const std::vector<SGuiVtx> all(cache().vertices.data, cache().vertices.data + 18);

    a->SetVisible(false);
    cache().Update();
    ASSERT_EQ(cache().vertices.length, 12u);
    EXPECT_EQ(std::memcmp(cache().vertices.data, all.data() + 6, 12 * sizeof(SGuiVtx)), 0);
    EXPECT_EQ(
        std::vector<uint32_t>(cache().batches.data, cache().batches.data + cache().batches.length),
        (std::vector<uint32_t>{1, 0, 0, 6}));

    // A change in the last item re-emits it alone, after the others' unchanged bytes.
    c->SetX(30);
    cache().Update();
    ASSERT_EQ(cache().vertices.length, 12u);
    EXPECT_EQ(std::memcmp(cache().vertices.data, all.data() + 6, 6 * sizeof(SGuiVtx)), 0);
    EXPECT_EQ(cache().vertices.data[6].x, 30.0f);

    // Shown again: back to the first frame's vertices, but for c's move.
    a->SetVisible(true);
    c->SetX(20);
    cache().Update();
    ASSERT_EQ(cache().vertices.length, 18u);
    EXPECT_EQ(std::memcmp(cache().vertices.data, all.data(), 18 * sizeof(SGuiVtx)), 0);
    (void)b;
}

TEST_F(GuiCacheUpdateTest, AnImageEmitsSixVerticesOfTwoTrianglesInItsColour)
{
    GuiCacheImage* image = cache().AddImage("b.png", 10, 20);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->dirty);
    EXPECT_TRUE(image->visible);
    EXPECT_EQ(image->color, 0xFFFFFFFFu);
    image->SetColor(0x80402010u);
    cache().Update();
    ASSERT_EQ(cache().vertices.length, 6u);
    const SRTImageInfo* info = Info("b.png");
    // Bottom-left, bottom-right, top-left, top-left, bottom-right, top-right.
    const float xs[6] = {10, 110, 10, 10, 110, 110};
    const float ys[6] = {120, 120, 20, 20, 120, 20};
    const unsigned corners[6] = {kCornerBottomLeft, kCornerBottomRight, kCornerTopLeft,
                                 kCornerTopLeft,    kCornerBottomRight, kCornerTopRight};
    for (unsigned vertex = 0; vertex < 6; ++vertex)
    {
        const SGuiVtx& v = cache().vertices.data[vertex];
        EXPECT_EQ(v.x, xs[vertex]) << vertex;
        EXPECT_EQ(v.y, ys[vertex]) << vertex;
        EXPECT_EQ(uint16_t(v.u), info->uv[corners[vertex]].u) << vertex;
        EXPECT_EQ(uint16_t(v.v), info->uv[corners[vertex]].v) << vertex;
        EXPECT_EQ(v.color, 0x80402010u);
    }
}

} // namespace
} // namespace Mox

namespace Mox {
namespace {

TEST(GuiCacheFonts, AFontRecordThatLiesAboutItsGlyphsIsLeftOutWithItsLine)
{
    TempFolder folder("gui-fonts");
    ASSERT_FALSE(folder.Path().empty());
    Y3DFontSpec good;
    good.lineHeight = 12;
    good.glyphs.push_back(Y3DSolidGlyph('a', 4, 4, 5, 0, 4, 0xFFFFFFFFu));
    std::vector<uint8_t> lying = Y3DEncodeFont(good);
    // The glyph claims 100 x 100 pixels (its width and height follow the line height, the
    // count and its code); the record holds 4 x 4.
    lying[6] = 100;
    lying[8] = 100;
    Y3DFolderSpec plan;
    plan.files.push_back(
        {"fonts.y3d", {{kY3DFont, "good", Y3DEncodeFont(good)}, {kY3DFont, "lying", lying}}});
    std::string error;
    ASSERT_TRUE(Y3DWriter().WriteFolder(plan, folder.Path(), error)) << error;

    TestSupport::RecordKeepingRenderManager manager;
    testing::internal::CaptureStdout();
    manager.SetMediaPath(CString(folder.Path().c_str()), false);
    EXPECT_NE(manager.AddFontResource("good"), nullptr);
    EXPECT_EQ(manager.AddFontResource("lying"), nullptr);
    manager.guiCache->InitializeRTCache();
    EXPECT_NE(manager.guiCache->AddLabel("good", "aa", 0, 0), nullptr);
    EXPECT_EQ(manager.guiCache->AddLabel("lying", "aa", 0, 0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR | y3d: record \"lying\": glyph 0 of 100 x 100 pixels passes the end of the "
              "record\n"
              "gui-cachetex: 128 x 128\n"
              "ERROR: missing GuiFontResource \"lying\"!\n");
}

} // namespace
} // namespace Mox
