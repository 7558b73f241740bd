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

} // namespace
} // namespace Mox
