#include "gui/SImageResource.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace Mox {
namespace {

// docs/tools/png.py run as the guide runs it, its images read back by the GUI's PNG reader.
class PngScriptTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(folder.Path().empty()); }

    // Runs the script with `arguments` after the output file; its exit status.
    int Run(const std::string& out, const std::string& arguments)
    {
        const std::string command = std::string(PYTHON3) + " " + DOC_TOOLS + "/png.py " + out +
                                    " " + arguments + " 2>/dev/null";
        return std::system(command.c_str());
    }

    // The RGBA bytes of pixel (x, y) of `image`.
    static std::vector<int> Pixel(const SImageResource& image, uint32_t x, uint32_t y)
    {
        const uint8_t* at = image.pixels + (y * image.width + x) * 4;
        return {at[0], at[1], at[2], at[3]};
    }

    TempFolder folder{"png-script"};
};

TEST_F(PngScriptTest, WritesAFilledFramedImageThatTheGuiReads)
{
    struct Case
    {
        const char* arguments;
        std::vector<int> inside;
        std::vector<int> edge;
    };
    const Case cases[] = {
        {"96 40 0x3060C0FF --border 0xFFFFFF80 2", {0x30, 0x60, 0xC0, 0xFF}, {255, 255, 255, 0x80}},
        {"96 40 0x3060C0FF", {0x30, 0x60, 0xC0, 0xFF}, {0x30, 0x60, 0xC0, 0xFF}},
        // Without alpha the GUI makes every pixel opaque.
        {"96 40 0x3060C000 --border 0x10203040 2 --rgb",
         {0x30, 0x60, 0xC0, 255},
         {16, 32, 48, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        const std::string path = folder.File("up.png");
        ASSERT_EQ(Run(path, c.arguments), 0);
        testing::internal::CaptureStdout();
        SImageResource* image = SImageResourceLoadFromFile(path.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, 96u);
        EXPECT_EQ(image->height, 40u);
        EXPECT_EQ(Pixel(*image, 0, 0), c.edge);
        EXPECT_EQ(Pixel(*image, 1, 20), c.edge);
        EXPECT_EQ(Pixel(*image, 95, 39), c.edge);
        EXPECT_EQ(Pixel(*image, 2, 2), c.inside);
        EXPECT_EQ(Pixel(*image, 93, 37), c.inside);
        SImageResourceRelease(&image);
    }
}

TEST_F(PngScriptTest, WhatItCannotMakeEndsWithAnErrorAndWritesNothing)
{
    const std::string path = folder.File("never.png");
    const char* refused[] = {
        "96 40 blue",                      // not 0xRRGGBBAA
        "96 40 0x3060C0",                  // six digits
        "0 40 0x3060C0FF",                 // no width
        "5000 40 0x3060C0FF",              // wider than the engine takes
        "96 40 0x3060C0FF --border 0x1 2", // a border colour of one digit
        "96 40 0x3060C0FF --border 0xFFFFFFFF -1",
    };
    for (const char* arguments : refused)
    {
        SCOPED_TRACE(arguments);
        EXPECT_NE(Run(path, arguments), 0);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

} // namespace
} // namespace Mox
