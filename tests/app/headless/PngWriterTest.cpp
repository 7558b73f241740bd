#include "app/headless/PngWriter.h"
#include "support/ReadWholeFile.h"
#include "support/TempFolder.h"
#include "support/TestPng.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace Mox {
namespace {

using TestSupport::ReadWholeFile;

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const std::vector<uint8_t> kPixels = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40};
// The same as the screen showed them: alpha is no part of a picture of the screen.
const std::vector<uint8_t> kShown = {255, 0, 0,   255, 0,  255, 0,  255,
                                     0,   0, 255, 255, 10, 20,  30, 255};

TEST(PngWriter, WritesANewFileAndReplacesAnOldOneWhole)
{
    const TempFolder folder("png");
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder.File("shot.png");
    for (const char* before : {"", "an older picture that is longer than the new one ........"})
    {
        SCOPED_TRACE(before);
        if (*before)
            std::ofstream(path, std::ios::binary) << before;
        ASSERT_TRUE(WritePng(path, kPixels, 2, 2));
        std::vector<uint8_t> read;
        unsigned width = 0;
        unsigned height = 0;
        ASSERT_TRUE(MoxTest::ReadRgbaPng(path, read, width, height));
        EXPECT_EQ(width, 2u);
        EXPECT_EQ(height, 2u);
        EXPECT_EQ(read, kShown);
        EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"shot.png"});
    }
}

// Blending leaves alpha below 1 in the frame under a half-transparent GUI image; kept in
// the file, every viewer would show those pixels washed out over its own background.
TEST(PngWriter, APictureHasNoAlphaChannelWhateverAlphaTheFrameHeld)
{
    const TempFolder folder("png");
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder.File("shot.png");
    const std::vector<uint8_t> underAPanel = {63, 63, 63, 191};
    ASSERT_TRUE(WritePng(path, underAPanel, 1, 1));
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, 0u) << "format " << image.format;
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_COLOR, unsigned(PNG_FORMAT_FLAG_COLOR));
    png_image_free(&image);
    std::vector<uint8_t> read;
    unsigned width = 0;
    unsigned height = 0;
    ASSERT_TRUE(MoxTest::ReadRgbaPng(path, read, width, height));
    EXPECT_EQ(read, (std::vector<uint8_t>{63, 63, 63, 255}));
}

// The target of a failed write is left as it was, whatever it is: the writer removes
// only the temporary file it made itself.
TEST(PngWriter, ATargetThatIsNoRegularFileIsRefusedAndKept)
{
    const TempFolder folder("png");
    ASSERT_FALSE(folder.Path().empty());
    const std::string toDevice = folder.File("full.png");
    ASSERT_EQ(symlink("/dev/full", toDevice.c_str()), 0);
    const std::string aFolder = folder.File("folder.png");
    ASSERT_EQ(mkdir(aFolder.c_str(), 0755), 0);
    // Only links and folders of its own: a writer that removes what it failed to
    // write would take a device node itself away when run as root.
    for (const std::string& path : {toDevice, aFolder})
    {
        SCOPED_TRACE(path);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(WritePng(path, kPixels, 2, 2));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "screenshot " + path + ": not a regular file\n");
    }
    struct stat info;
    ASSERT_EQ(lstat(toDevice.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(lstat(aFolder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"folder.png", "full.png"}));
}

TEST(PngWriter, AFailedWriteLeavesTheTargetAndNoTemporaryFile)
{
    const TempFolder folder("png");
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder.File("shot.png");
    std::ofstream(path, std::ios::binary) << "kept";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(WritePng(path, kPixels, 3, 2));
    EXPECT_FALSE(WritePng(folder.File("missing/shot.png"), kPixels, 2, 2));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("screenshot " + path + ": no picture to write\n"), std::string::npos);
    EXPECT_NE(
        errors.find("screenshot " + folder.File("missing/shot.png") + ": cannot open for writing"),
        std::string::npos)
        << errors;
    EXPECT_EQ(ReadWholeFile(path), "kept");
    EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"shot.png"});
}

} // namespace
} // namespace Mox
