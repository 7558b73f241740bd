#include "app/OrientedPicture.h"
#include "app/TouchInput.h"

#include <gtest/gtest.h>
#include <vector>

namespace Mox {
namespace {

// A 2 x 3 framebuffer whose pixels are numbered by their view position (x + 10 y, with y
// from the top), stored bottom row first as GL reads it back.
std::vector<uint8_t> NumberedFramebuffer()
{
    std::vector<uint8_t> rgba;
    for (int glRow = 0; glRow < 3; ++glRow)
    {
        const int viewY = 2 - glRow;
        for (int x = 0; x < 2; ++x)
            rgba.insert(rgba.end(), {uint8_t(x + 10 * viewY), 0, 0, 255});
    }
    return rgba;
}

std::vector<int> Numbers(const std::vector<uint8_t>& rgba)
{
    std::vector<int> numbers;
    for (size_t index = 0; index < rgba.size(); index += 4)
        numbers.push_back(rgba[index]);
    return numbers;
}

TEST(OrientedPicture, TurnsTheFramebufferSoTheOrientationStandsUpright)
{
    struct Case
    {
        int orientation;
        int width, height;
        std::vector<int> picture; // view numbers, rows top-down
    };
    const Case cases[] = {
        {1, 2, 3, {0, 1, 10, 11, 20, 21}},
        // Turned a quarter clockwise: the view's left column is the picture's top row.
        {2, 3, 2, {20, 10, 0, 21, 11, 1}},
        {4, 2, 3, {21, 20, 11, 10, 1, 0}},
        {8, 3, 2, {1, 11, 21, 0, 10, 20}},
        {3, 2, 3, {0, 1, 10, 11, 20, 21}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation);
        std::vector<uint8_t> picture;
        int width = 0;
        int height = 0;
        TurnFramebufferUpright(NumberedFramebuffer(), 2, 3, c.orientation, picture, width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(Numbers(picture), c.picture);
    }
}

TEST(OrientedPicture, PointsOnThePictureBecomeTheTouchesThatLandThere)
{
    // The picture is the oriented screen space, so a view point found from a picture
    // point must come back to it through the touch transform.
    for (int orientation : {1, 2, 4, 8})
    {
        SCOPED_TRACE(testing::Message() << "orientation " << orientation);
        for (const auto& point : {std::pair<float, float>{0, 0}, {100, 30}, {479, 319}})
        {
            float view[2];
            ViewPointFromPicture(point.first, point.second, orientation, 320, 480, view);
            float screen[2];
            OrientTouchPoint(view[0], view[1], orientation, 320, 480, screen);
            EXPECT_EQ(screen[0], point.first);
            EXPECT_EQ(screen[1], point.second);
        }
    }
}

// The picture fills as much of the window as fits, centred; a point in the bars beside it
// lands on no part of it. Portrait in the 480 x 320 window the player opens shows at 2/3
// between bars 133.33 px wide; landscape in a window widened to 1000 x 320 shows at its
// own size between bars 260 px wide.
TEST(OrientedPicture, WindowPointsInTheBarsLandOnNoPartOfThePicture)
{
    struct Case
    {
        const char* what;
        int pictureWidth, pictureHeight;
        float windowWidth, windowHeight;
        float x, y;
        bool inside;
        float pictureX, pictureY; // clamped to the nearest edge when outside
    };
    const Case cases[] = {
        {"portrait, 20 px into the left bar", 320, 480, 480, 320, 113.5f, 0.5f, false, 0, 0.75f},
        {"portrait, the left bar's last pixel", 320, 480, 480, 320, 132.5f, 10.5f, false, 0,
         15.75f},
        {"portrait, the picture's first column", 320, 480, 480, 320, 133.5f, 0.5f, true, 0.25f,
         0.75f},
        {"portrait, the picture's last column", 320, 480, 480, 320, 346.5f, 319.5f, true, 319.75f,
         479.25f},
        {"portrait, the right bar's first pixel", 320, 480, 480, 320, 347.5f, 0.5f, false, 320,
         0.75f},
        {"landscape widened, 20 px into the left bar", 480, 320, 1000, 320, 240.5f, 5.5f, false, 0,
         5.5f},
        {"landscape widened, its top-left pixel", 480, 320, 1000, 320, 260.5f, 0.5f, true, 0.5f,
         0.5f},
        {"landscape widened, its last column", 480, 320, 1000, 320, 739.5f, 100.5f, true, 479.5f,
         100.5f},
        {"landscape widened, the right bar", 480, 320, 1000, 320, 740.5f, 100.5f, false, 480,
         100.5f},
        {"landscape at its own size", 480, 320, 480, 320, 106.5f, 20.5f, true, 106.5f, 20.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const PicturePlacement placement =
            PlacePicture(c.pictureWidth, c.pictureHeight, c.windowWidth, c.windowHeight);
        float picture[2] = {-1, -1};
        EXPECT_EQ(
            PicturePointInSpace(placement, c.pictureWidth, c.pictureHeight, c.x, c.y, picture),
            c.inside);
        EXPECT_NEAR(picture[0], c.pictureX, 1e-3f);
        EXPECT_NEAR(picture[1], c.pictureY, 1e-3f);
    }
}

} // namespace
} // namespace Mox
