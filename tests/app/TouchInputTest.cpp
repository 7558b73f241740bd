/*
 * Tests how TouchInput::Collect turns view touches into flat x, y pairs in the screen space of the
 * current orientation. The screen is 320 x 480 throughout. Down and Move messages keep every
 * touch, while Up keeps only touches still held, and at most five points are taken either way.
 */
#include "app/TouchInput.h"

#include <gtest/gtest.h>
#include <vector>

namespace Mox {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 480;

// touchCount counts floats, not touches: five points give 10.
std::vector<float> Points(const TouchInput& input)
{
    return std::vector<float>(input.touchPos, input.touchPos + input.touchCount);
}

TEST(TouchInput, TurnsViewPointsIntoTheOrientationsScreenSpace)
{
    struct Case
    {
        int orientation;
        float x, y;
        float expectedX, expectedY;
    };
    // With W 320 and H 480, orientation 2 sends (100, 30) to (480 - 30, 100) = (450, 100), and 8
    // sends it to (30, 320 - 100) = (30, 220).
    const Case cases[] = {
        {1, 100, 30, 100, 30},
        {2, 100, 30, 450, 100}, // (H - y, x)
        {4, 100, 30, 220, 450}, // (W - x, H - y)
        {8, 100, 30, 30, 220},  // (y, W - x)
        // Not one of the four flags: left as it is.
        {3, 100, 30, 100, 30},
        {0, 100, 30, 100, 30},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation);
        TouchInput input;
        const Touch touch = {c.x, c.y, TouchPhase::Began};
        input.Collect(TouchMessage::Down, &touch, 1, c.orientation, kWidth, kHeight);
        EXPECT_EQ(Points(input), (std::vector<float>{c.expectedX, c.expectedY}));
    }
}

// Six fingers go in; only the first five pairs come out, in the order given, for both Down and
// Move.
TEST(TouchInput, TakesAtMostFivePointsInOrder)
{
    std::vector<Touch> touches;
    for (int finger = 0; finger < 6; ++finger)
        touches.push_back({float(10 * finger), float(finger), TouchPhase::Began});
    TouchInput input;
    for (TouchMessage message : {TouchMessage::Down, TouchMessage::Move})
    {
        input.Collect(message, touches.data(), touches.size(), 1, kWidth, kHeight);
        EXPECT_EQ(input.touchCount, 10u);
        EXPECT_EQ(Points(input), (std::vector<float>{0, 0, 10, 1, 20, 2, 30, 3, 40, 4}));
    }
}

TEST(TouchInput, UpCarriesOnlyTheFingersStillHeld)
{
    struct Case
    {
        const char* name;
        std::vector<Touch> touches;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"the only finger lifts", {{5, 6, TouchPhase::Ended}}, {}},
        {"one of two lifts", {{5, 6, TouchPhase::Ended}, {7, 8, TouchPhase::Stationary}}, {7, 8}},
        {"a cancelled touch is left out too",
         {{5, 6, TouchPhase::Cancelled}, {7, 8, TouchPhase::Moved}},
         {7, 8}},
        // The limit counts taken points, so a lifted first finger lets the sixth in.
        {"six touches, the first ending",
         {{0, 0, TouchPhase::Ended},
          {1, 1, TouchPhase::Stationary},
          {2, 2, TouchPhase::Stationary},
          {3, 3, TouchPhase::Stationary},
          {4, 4, TouchPhase::Stationary},
          {5, 5, TouchPhase::Stationary}},
         {1, 1, 2, 2, 3, 3, 4, 4, 5, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TouchInput input;
        // A stale count shows that Collect restarts the point list rather than adding to it; for a
        // lone lifted finger it must fall to zero.
        input.touchCount = 4; // left over from an earlier message
        input.Collect(TouchMessage::Up, c.touches.data(), c.touches.size(), 1, kWidth, kHeight);
        EXPECT_EQ(Points(input), c.expected);
    }
}

// A Move carrying an ended touch still reports it, because only Up filters by phase.
TEST(TouchInput, DownAndMoveKeepEveryPhase)
{
    const Touch touches[] = {{5, 6, TouchPhase::Ended}, {7, 8, TouchPhase::Began}};
    TouchInput input;
    input.Collect(TouchMessage::Move, touches, 2, 1, kWidth, kHeight);
    EXPECT_EQ(Points(input), (std::vector<float>{5, 6, 7, 8}));
}

} // namespace
} // namespace Mox
