/*
 * Tests the social client on its own: starting it with a product key, a secret, a display name,
 * settings and a shared delegate container; scores, achievements and posts that reach the store in
 * the documents folder only when the player has approved; dashboard callbacks; and saves that wait
 * while another store on the same folder is inside its own save. Submit wraps SubmitScore so a
 * test can see which handler ran before the call returned. RecordingDelegate logs each dashboard
 * callback together with whether the client already reported the dashboard open at that moment,
 * which shows whether the callback came before or after the state changed.
 */
#include "app/social/SocialClient.h"
#include "support/ReadWholeFile.h"
#include "support/TempFolder.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace Mox {
namespace {

using TestSupport::ReadWholeFile;

// Records the dashboard callbacks and whether the dashboard showed as open at each.
class RecordingDelegate : public ISocialDelegate
{
public:
    // Each callback records the dashboard state it sees, so the order of the callback and the
    // state change can be told apart.
    void DashboardWillAppear() override { calls.push_back(Describe("appear")); }
    void DashboardDidDisappear() override { calls.push_back(Describe("gone")); }

    // Left null, Describe reports "shut" without asking any client.
    SocialClient* client = nullptr;
    std::vector<std::string> calls;

private:
    std::string Describe(const char* what) const
    {
        return std::string(what) + (client && client->IsDashboardOpen() ? " open" : " shut");
    }
};

// These are the values the tests expect back from the client's getters after Start.
SocialSettings Settings()
{
    SocialSettings settings;
    settings.dashboardOrientation = 4;
    settings.shortDisplayName = "Demo";
    settings.invertNotifications = true;
    return settings;
}

// Submits and answers which handler ran: "success", "failure" or "" for none.
std::string Submit(SocialClient& client, int64_t score, const std::string& board)
{
    // The handlers capture outcome by reference, so only handlers run before SubmitScore returns
    // are reported; a submission whose handler waits for a later save answers "".
    std::string outcome;
    client.SubmitScore(
        score, board, [&] { outcome += "success"; }, [&] { outcome += "failure"; });
    return outcome;
}

TEST(SocialClient, KeepsScoresAchievementsAndPostsOnceStarted)
{
    const TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    RecordingDelegate delegate;
    {
        SocialClient client(folder.Path(), true);
        client.Start("key", "secret", "Mox Demo", Settings(),
                     std::make_shared<SocialDelegates>(&delegate));
        EXPECT_TRUE(client.IsStarted());
        EXPECT_TRUE(client.HasPlayerApproved());
        // After 40, 55, 45 and then 1, the best for laps is 55 and the lowest is 1, as the second
        // client reads below.
        EXPECT_EQ(Submit(client, 40, "laps"), "success");
        EXPECT_EQ(Submit(client, 55, "laps"), "success");
        EXPECT_EQ(Submit(client, 45, "laps"), "success");
        client.SubmitScore(1, "laps", nullptr, nullptr); // empty handlers are fine
        // Scores are signed 32-bit values: a wider one is refused, not stored.
        testing::internal::CaptureStderr();
        // 4294967301 is 2^32 + 5: it is refused with a message on stderr and the failure handler
        // runs.
        EXPECT_EQ(Submit(client, 4294967301, "laps"), "failure");
        EXPECT_NE(testing::internal::GetCapturedStderr().find(
                      "score 4294967301 is not a signed 32-bit value"),
                  std::string::npos);
        client.UnlockAchievement("first win");
        client.PostText("hello");
        client.PostTextWithImage("look", "shot.png");
        // The scope ends here, so the second client over the same folder shows what the first one
        // kept.
        EXPECT_EQ(client.StoredHighScore(client.LocalPlayer(), "laps", true), 55);
    }
    // A new run reads what the last one kept.
    SocialClient client(folder.Path(), true);
    const SocialPlayer player = client.LocalPlayer();
    EXPECT_EQ(client.StoredHighScore(player, "laps", true), 55);
    EXPECT_EQ(client.StoredHighScore(player, "laps", false), 1);
    EXPECT_EQ(client.StoredHighScore(player, "other", true), std::nullopt);
    // Stored scores are answered only for the local player; any other player gets no score.
    EXPECT_EQ(client.StoredHighScore({"someone else"}, "laps", true), std::nullopt);
    EXPECT_EQ(client.GetStore().Achievements().count("first win"), 1u);
    // Each post is one line, with its image after a tab.
    EXPECT_EQ(ReadWholeFile(folder.File("social-posts.txt")), "hello\nlook\tshot.png\n");
}

TEST(SocialClient, WithoutApprovalNothingIsKeptButTheDashboardOpens)
{
    const TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    RecordingDelegate delegate;
    SocialClient client(folder.Path(), false);
    delegate.client = &client;
    client.Start("key", "secret", "Mox Demo", Settings(),
                 std::make_shared<SocialDelegates>(&delegate));
    EXPECT_FALSE(client.HasPlayerApproved());
    // Without approval the failure handler runs, and neither the store file nor the posts file is
    // created.
    EXPECT_EQ(Submit(client, 40, "laps"), "failure");
    client.UnlockAchievement("first win");
    client.PostText("hello");
    EXPECT_EQ(client.StoredHighScore(client.LocalPlayer(), "laps", true), std::nullopt);
    EXPECT_TRUE(client.GetStore().Achievements().empty());
    EXPECT_FALSE(std::filesystem::exists(folder.File("social.txt")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("social-posts.txt")));

    client.OpenDashboard();
    EXPECT_TRUE(client.IsDashboardOpen());
    // "appear shut" shows that DashboardWillAppear ran before the client reported the dashboard
    // open.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"appear shut"}));
}

TEST(SocialClient, RefusesRequestsWhileNotRunning)
{
    const TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    {
        SocialClient writer(folder.Path(), true);
        writer.Start("key", "secret", "Mox Demo", Settings(), nullptr);
        // The writer leaves a best of 9 for laps, which the unstarted client below can still read.
        Submit(writer, 9, "laps");
    }
    RecordingDelegate delegate;
    SocialClient client(folder.Path(), true);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Submit(client, 99, "laps"), "failure");
    // The achievement and the post are refused silently as far as these checks go; only the score
    // and dashboard messages are looked for.
    client.UnlockAchievement("early");
    client.PostText("early");
    client.OpenDashboard();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("not started; score ignored"), std::string::npos) << errors;
    EXPECT_NE(errors.find("not started; dashboard ignored"), std::string::npos) << errors;
    EXPECT_FALSE(client.IsDashboardOpen());
    EXPECT_TRUE(client.GetStore().Achievements().empty());
    EXPECT_FALSE(std::filesystem::exists(folder.File("social-posts.txt")));
    // Stored scores can be read before the service starts.
    EXPECT_EQ(client.StoredHighScore(client.LocalPlayer(), "laps", true), 9);

    client.Start("key", "secret", "Mox Demo", Settings(),
                 std::make_shared<SocialDelegates>(&delegate));
    // After Shutdown the client refuses again, and the stored best is still the writer's 9.
    client.Shutdown();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Submit(client, 99, "laps"), "failure");
    // The capture is only drained so the refusal message stays out of the test output.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(client.StoredHighScore(client.LocalPlayer(), "laps", true), 9);
}

// Scores and achievements submitted while another player sharing the folder is inside a save
// wait in the client, answered by neither handler yet, without the game waiting; the first
// call between frames after that player has finished saves them, and their handlers run.
TEST(SocialClient, SubmissionsWaitForAnotherPlayersSaveWithoutStallingTheGame)
{
    const TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    // This client and the other store share one folder and so one store file.
    SocialClient client(folder.Path(), true);
    client.Start("key", "secret", "Mox Demo", Settings(), nullptr);
    SocialStore other(folder.Path());
    other.AddScore("other", 7);
    std::vector<std::string> answers;
    // The callback runs while other holds the folder during its save, so the client cannot write
    // and keeps the submission pending.
    other.SetInsideSave([&] {
        client.SubmitScore(
            40, "laps", [&] { answers.push_back("laps saved"); },
            [&] { answers.push_back("laps failed"); });
        client.UnlockAchievement("fast");
        EXPECT_TRUE(client.HasPendingSave());
        // Between frames: the other player is not through yet.
        client.SavePending();
        EXPECT_TRUE(client.HasPendingSave());
        EXPECT_TRUE(answers.empty());
        // The best is already known in memory even though it is not yet on disk and no handler has
        // run.
        EXPECT_EQ(client.StoredHighScore(client.LocalPlayer(), "laps", true), 40);
    });
    ASSERT_TRUE(other.Save());
    // other's save wrote only its own record; the client's submission is still waiting.
    EXPECT_EQ(ReadWholeFile(folder.File("social.txt")), "mox-social 1\nscore other 7 7\n");
    EXPECT_TRUE(answers.empty());
    // Now nothing holds the folder: SavePending merges with other's record, writes both and runs
    // the success handler.
    client.SavePending();
    EXPECT_FALSE(client.HasPendingSave());
    EXPECT_EQ(answers, std::vector<std::string>{"laps saved"});
    EXPECT_EQ(ReadWholeFile(folder.File("social.txt")),
              "mox-social 1\nscore laps 40 40\nscore other 7 7\nachievement fast\n");
}

// What still waits when the game ends is saved then, waiting for the other player's save as
// long as the final wait allows; when that player is still inside it, the player is told.
TEST(SocialClient, WhatWaitsAtTheEndIsSavedOrSaidToBeLost)
{
    const TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    struct Case
    {
        // holderStillInside chooses whether Shutdown runs inside other's save or after it has
        // finished.
        const char* name;
        bool holderStillInside;
        const char* expected;
        const char* answer;
    };
    const Case cases[] = {
        {"holder through", false, "mox-social 1\nscore laps 40 40\nscore other 7 7\n", "saved"},
        {"holder still inside", true, "mox-social 1\nscore other 7 7\n", "failed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(folder.File("social.txt"));
        std::string answer;
        std::string errors;
        {
            SocialClient client(folder.Path(), true);
            client.Start("key", "secret", "Mox Demo", Settings(), nullptr);
            // A zero final wait keeps Shutdown from pausing when the holder is still inside.
            client.SetFinalSaveWait(std::chrono::milliseconds(0));
            SocialStore other(folder.Path());
            other.AddScore("other", 7);
            other.SetInsideSave([&] {
                client.SubmitScore(
                    40, "laps", [&] { answer = "saved"; }, [&] { answer = "failed"; });
                // Here the client shuts down while other is still saving, so the final save cannot
                // be made: the failure handler runs and stderr says so.
                if (c.holderStillInside)
                {
                    testing::internal::CaptureStderr();
                    client.Shutdown();
                    errors = testing::internal::GetCapturedStderr();
                }
            });
            ASSERT_TRUE(other.Save());
            if (!c.holderStillInside)
            {
                testing::internal::CaptureStderr();
                client.Shutdown();
                errors = testing::internal::GetCapturedStderr();
            }
        }
        EXPECT_EQ(answer, c.answer);
        // In the "still inside" case the file holds only other's record, which other wrote after
        // this callback returned.
        EXPECT_EQ(ReadWholeFile(folder.File("social.txt")), c.expected);
        const bool said =
            errors.find("cannot save " + folder.File("social.txt") +
                        ": another player's save still holds it") != std::string::npos;
        EXPECT_EQ(said, c.holderStillInside) << errors;
    }
}

TEST(SocialClient, DashboardCallsBackAroundItsShowing)
{
    const TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    RecordingDelegate delegate;
    SocialClient client(folder.Path(), true);
    delegate.client = &client;
    client.Start("key", "secret", "Mox Demo", Settings(),
                 std::make_shared<SocialDelegates>(&delegate));

    // Closing a shut dashboard and opening an open one do nothing, so only one callback is logged
    // for each real change.
    client.CloseDashboard(); // not open: nothing
    client.OpenDashboard();
    client.OpenDashboard(); // open already: nothing
    EXPECT_TRUE(client.IsDashboardOpen());
    client.CloseDashboard();
    client.CloseDashboard();
    EXPECT_FALSE(client.IsDashboardOpen());
    // "gone shut" shows that DashboardDidDisappear ran after the client already reported the
    // dashboard closed.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"appear shut", "gone shut"}));

    // Shutting down closes it without telling the host, which is terminating.
    client.OpenDashboard();
    // Shutdown closes the dashboard without a callback, so the log stays at three, and a later
    // CloseDashboard adds nothing.
    client.Shutdown();
    EXPECT_FALSE(client.IsDashboardOpen());
    EXPECT_EQ(delegate.calls.size(), 3u);
    client.CloseDashboard();
    EXPECT_EQ(delegate.calls.size(), 3u);
}

TEST(SocialClient, HoldsTheDelegateContainerWhileRunning)
{
    const TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    RecordingDelegate first;
    RecordingDelegate second;
    auto firstContainer = std::make_shared<SocialDelegates>(&first);
    auto secondContainer = std::make_shared<SocialDelegates>(&second);
    SocialClient client(folder.Path(), true);

    client.Start("key", "secret", "Mox Demo", Settings(), firstContainer);
    // Two owners: the test and the started client.
    EXPECT_EQ(firstContainer.use_count(), 2);
    // Starting again takes the new values and lets the old container go.
    SocialSettings settings = Settings();
    settings.dashboardOrientation = 3;
    client.Start("key2", "secret2", "Other", settings, secondContainer);
    // Starting again releases the first container, and the new key, name and settings replace the
    // old ones.
    EXPECT_EQ(firstContainer.use_count(), 1);
    EXPECT_EQ(secondContainer.use_count(), 2);
    EXPECT_EQ(client.GetDisplayName(), "Other");
    EXPECT_EQ(client.GetDashboardOrientation(), 3);
    client.OpenDashboard();
    // Callbacks now go only to the second delegate.
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(second.calls.size(), 1u);

    client.Shutdown();
    EXPECT_FALSE(client.IsStarted());
    // Shutdown releases the container, leaving only the test's reference.
    EXPECT_EQ(secondContainer.use_count(), 1);
}

TEST(SocialClient, FollowsSettingsOrientationAndActiveState)
{
    const TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    SocialClient client(folder.Path(), true);
    // The client reports itself active as soon as it is constructed.
    EXPECT_TRUE(client.IsActive());
    client.SetDashboardOrientation(3);
    EXPECT_EQ(client.GetDashboardOrientation(), 3);

    client.Start("key", "secret", "Mox Demo", Settings(), nullptr);
    // Start replaces the orientation set before it with the one in its settings; a setting made
    // after Start sticks.
    EXPECT_EQ(client.GetDashboardOrientation(), 4);
    EXPECT_EQ(client.GetSettings().shortDisplayName, "Demo");
    EXPECT_TRUE(client.GetSettings().invertNotifications);
    client.SetDashboardOrientation(3);
    EXPECT_EQ(client.GetDashboardOrientation(), 3);

    client.ApplicationWillResignActive();
    EXPECT_FALSE(client.IsActive());
    client.ApplicationDidBecomeActive();
    EXPECT_TRUE(client.IsActive());
}

TEST(SocialClient, NeverWritesOrPrintsTheSecret)
{
    // Distinct markers, so any copy of the secret or the product key in the output or the files
    // can be found.
    const std::string secret = "s3cr3t-Value";
    const std::string productKey = "pr0duct-Key";
    const TempFolder folder("app");
    ASSERT_FALSE(folder.Path().empty());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        RecordingDelegate delegate;
        SocialClient client(folder.Path(), true);
        // A submission before Start runs too, so the refusal message is part of the captured
        // output.
        Submit(client, 1, "before start");
        client.Start(productKey, secret, "Mox Demo", Settings(),
                     std::make_shared<SocialDelegates>(&delegate));
        Submit(client, 1, "laps");
        client.UnlockAchievement("first");
        client.PostText("posted");
        client.OpenDashboard();
        client.CloseDashboard();
        client.Shutdown();
    }
    std::string everything =
        testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    // Every file the client left in the folder is appended to the captured output for the search.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        everything += ReadWholeFile(entry.path().string());
    // Finding the post proves the files were read, so the two checks below are not passing on
    // empty text.
    EXPECT_NE(everything.find("posted"), std::string::npos) << "the files were read";
    EXPECT_EQ(everything.find(secret), std::string::npos);
    EXPECT_EQ(everything.find(productKey), std::string::npos);
}

} // namespace
} // namespace Mox
