/*
 * Tests loading a PNG file into an image resource: good RGB and RGBA files at 8 and 16 bits must
 * come back as 8-bit RGBA pixels, and any other file must give null and print one error line. Each
 * test writes its files into its own temporary folder with the PNG helpers, then loads them
 * through Load, which captures what the loader prints. Success is checked by width, height, pixel
 * bytes and an empty capture; failure is checked by the exact printed line. SImageResourceRelease
 * frees the image and sets the caller's pointer to null, and accepts a pointer that is already
 * null.
 */
#include "gui/SImageResource.h"
#include "support/TempFolder.h"
#include "support/TestPng.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

namespace Mox {
namespace {

class SImageResourceTest : public testing::Test
{
protected:
    // Every test writes into this folder, so a folder that failed to be created stops the test
    // here.
    void SetUp() override { ASSERT_FALSE(folder.Path().empty()); }

    // Loads the file, answering the image (or null) and what was printed.
    SImageResource* Load(const std::string& path, std::string& printed)
    {
        // Capturing stdout around the load lets a test compare the exact message; a good load must
        // print nothing.
        testing::internal::CaptureStdout();
        SImageResource* image = SImageResourceLoadFromFile(path.c_str());
        printed = testing::internal::GetCapturedStdout();
        return image;
    }

    TempFolder folder{"image-resource"};
};

TEST_F(SImageResourceTest, LoadsRgbAndRgbaAtEightAndSixteenBitsAsRgba8)
{
    struct Case
    {
        const char* name;
        int colorType;
        int bitDepth;
        uint32_t width, height;
        std::vector<uint8_t> samples;
        std::vector<uint8_t> rgba;
    };
    // Sixteen-bit samples keep only their high byte, and RGB gains an alpha of 255: in "rgb 16
    // bits", 0xFE01 0x0203 0x0405 becomes 0xFE, 0x02, 0x04, 255.
    const Case cases[] = {
        {"rgb 3x2",
         PNG_COLOR_TYPE_RGB,
         8,
         3,
         2,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
         {1,  2,  3,  255, 4,  5,  6,  255, 7,  8,  9,  255,
          10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255}},
        {"rgba keeps alpha",
         PNG_COLOR_TYPE_RGB_ALPHA,
         8,
         2,
         1,
         {10, 20, 30, 0, 40, 50, 60, 128},
         {10, 20, 30, 0, 40, 50, 60, 128}},
        {"rgba 16 bits",
         PNG_COLOR_TYPE_RGB_ALPHA,
         16,
         1,
         2,
         {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00, 0x01, 0x02, 0x80, 0x00, 0x7F, 0xFF, 0x00, 0xFF, 0x40,
          0x40},
         {0x12, 0xAB, 0xFF, 0x01, 0x80, 0x7F, 0x00, 0x40}},
        {"rgb 16 bits",
         PNG_COLOR_TYPE_RGB,
         16,
         1,
         1,
         {0xFE, 0x01, 0x02, 0x03, 0x04, 0x05},
         {0xFE, 0x02, 0x04, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case writes to the same name, so each one overwrites the file of the case before
        // it.
        const std::string path = folder.File("image.png");
        ASSERT_TRUE(
            MoxTest::WriteTestPng(path, c.width, c.height, c.colorType, c.bitDepth, c.samples));
        std::string printed;
        SImageResource* image = Load(path, printed);
        ASSERT_NE(image, nullptr) << printed;
        EXPECT_EQ(printed, "");
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        // Only width times height times 4 bytes are compared, the size of the RGBA result.
        EXPECT_EQ(std::vector<uint8_t>(image->pixels, image->pixels + c.rgba.size()), c.rgba);
        SImageResourceRelease(&image);
        EXPECT_EQ(image, nullptr);
    }
}

TEST_F(SImageResourceTest, RefusesWhatIsNotAnRgbPngWithOneLine)
{
    // A good RGB file to cut short.
    const std::string good = folder.File("good.png");
    // A 64 x 64 picture with varying bytes; half of its file bytes are written out as the
    // truncated case.
    std::vector<uint8_t> samples(64 * 64 * 3);
    for (size_t index = 0; index < samples.size(); ++index)
        samples[index] = uint8_t(index * 7);
    ASSERT_TRUE(MoxTest::WriteTestPng(good, 64, 64, PNG_COLOR_TYPE_RGB, 8, samples));
    std::ifstream goodFile(good, std::ios::binary);
    const std::string goodBytes((std::istreambuf_iterator<char>(goodFile)),
                                std::istreambuf_iterator<char>());
    std::ofstream(folder.File("truncated.png"), std::ios::binary)
        << goodBytes.substr(0, goodBytes.size() / 2);
    std::ofstream(folder.File("text.png")) << "this is not an image\n";
    ASSERT_TRUE(MoxTest::WriteTestPng(folder.File("palette.png"), 2, 1, PNG_COLOR_TYPE_PALETTE, 8,
                                      {0, 255}));
    ASSERT_TRUE(
        MoxTest::WriteTestPng(folder.File("grey.png"), 2, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 255}));
    ASSERT_TRUE(MoxTest::WriteTestPng(folder.File("greyalpha.png"), 1, 1, PNG_COLOR_TYPE_GRAY_ALPHA,
                                      8, {9, 255}));
    // A folder with an image name can be opened by path but must be refused as not a regular file.
    ASSERT_EQ(mkdir(folder.File("folder.png").c_str(), 0700), 0);

    struct Case
    {
        const char* file;
        const char* reason;
    };
    // Each reason completes the line `ERROR: image "<path>" not loaded: <reason>`, compared in
    // full below.
    const Case cases[] = {
        {"missing.png", "cannot open it"},
        {"text.png", "Not a PNG file"},
        {"truncated.png", "Read Error"},
        {"palette.png", "colour type 3 at 8 bits is not 8-bit RGB or RGBA"},
        {"grey.png", "colour type 0 at 8 bits is not 8-bit RGB or RGBA"},
        {"greyalpha.png", "colour type 4 at 8 bits is not 8-bit RGB or RGBA"},
        {"folder.png", "not a regular file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::string path = folder.File(c.file);
        std::string printed;
        SImageResource* image = Load(path, printed);
        EXPECT_EQ(image, nullptr);
        EXPECT_EQ(printed, "ERROR: image \"" + path + "\" not loaded: " + c.reason + "\n");
        // Releasing the null result is also exercised on every failure.
        SImageResourceRelease(&image);
    }
}

TEST_F(SImageResourceTest, RefusesImagesLargerThanTheBoundBeforeDecoding)
{
    // A header that claims a side past the bound: refused from the header alone.
    const std::string path = folder.File("wide.png");
    // One pixel wider than the bound, with enough samples for a valid file, so only the size can
    // be the cause of refusal.
    ASSERT_TRUE(MoxTest::WriteTestPng(path, kImageResourceMaxSide + 1, 1, PNG_COLOR_TYPE_RGB, 8,
                                      std::vector<uint8_t>((kImageResourceMaxSide + 1) * 3)));
    std::string printed;
    SImageResource* image = Load(path, printed);
    EXPECT_EQ(image, nullptr);
    EXPECT_NE(printed.find("not loaded"), std::string::npos) << printed;
}

TEST_F(SImageResourceTest, ReleaseOfNullDoesNothing)
{
    SImageResource* image = nullptr;
    SImageResourceRelease(&image);
    EXPECT_EQ(image, nullptr);
}

} // namespace
} // namespace Mox
