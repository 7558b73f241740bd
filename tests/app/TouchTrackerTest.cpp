#include "app/TouchTracker.h"

#include <gtest/gtest.h>
#include <string>

namespace Mox {
namespace {

// The touch set as "x,y:phase" words, phases as B M S E.
std::string Describe(const TouchTracker& tracker)
{
    std::string text;
    for (const Touch& touch : tracker.Touches())
    {
        if (!text.empty())
            text += ' ';
        text += std::to_string(int(touch.x)) + "," + std::to_string(int(touch.y)) + ":" +
                "BMSEC"[int(touch.phase)];
    }
    return text;
}

TEST(TouchTracker, ReportsTheFullSetWithEachTouchsPhase)
{
    TouchTracker tracker;
    ASSERT_TRUE(tracker.Down(7, 10, 20));
    EXPECT_EQ(Describe(tracker), "10,20:B");
    ASSERT_TRUE(tracker.Down(3, 30, 40));
    EXPECT_EQ(Describe(tracker), "10,20:S 30,40:B");
    ASSERT_TRUE(tracker.Move(7, 11, 21));
    EXPECT_EQ(Describe(tracker), "11,21:M 30,40:S");
    ASSERT_TRUE(tracker.Up(7, 12, 22));
    EXPECT_EQ(Describe(tracker), "12,22:E 30,40:S");
    EXPECT_EQ(tracker.FingerCount(), 1u);
    ASSERT_TRUE(tracker.Up(3, 30, 40));
    EXPECT_EQ(Describe(tracker), "30,40:E");
    EXPECT_EQ(tracker.FingerCount(), 0u);
}

TEST(TouchTracker, IgnoresFingersThatAreNotDown)
{
    TouchTracker tracker;
    tracker.Down(1, 5, 5);
    EXPECT_FALSE(tracker.Move(2, 0, 0));
    EXPECT_FALSE(tracker.Up(2, 0, 0));
    // A second down of the same finger starts it afresh in its place.
    ASSERT_TRUE(tracker.Down(1, 6, 6));
    EXPECT_EQ(Describe(tracker), "6,6:B");
    EXPECT_EQ(tracker.FingerCount(), 1u);
}

} // namespace
} // namespace Mox
