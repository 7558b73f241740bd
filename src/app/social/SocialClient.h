#pragma once
#include "app/social/ISocialDelegate.h"
#include "app/social/SocialStore.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Mox {

// The three settings the social client starts with.
struct SocialSettings
{
    int dashboardOrientation = 1; // interface orientation: 3 and 4 are the landscapes
    std::string shortDisplayName;
    bool invertNotifications = false;
};

// A player as the client names one to its score queries.
struct SocialPlayer
{
    std::string id;
};

// A local, offline social gaming service client: leaderboards, achievements, posts and
// a dashboard overlay for the one local player, kept in the documents folder (see
// SocialStore). Whether the player approved the service is a setting of the host.
//
// Before Start and after Shutdown the service is not running: scores, achievements and
// posts are refused and the dashboard stays shut, while the approval answer and the
// stored scores can be read at any time. Main thread only.
//
// Scores and achievements are saved at once, unless another player sharing the documents
// folder is in the middle of a save: then they wait, kept in the client, for the first
// moment that player has finished (SavePending, which the host calls between frames), so
// that the game never waits on another. At the end (Shutdown, or the client's end) a save
// still waiting is waited for, up to kFinalSaveWait, and said when it cannot be made.
class SocialClient
{
public:
    static constexpr std::chrono::milliseconds kFinalSaveWait{30000};

    // Reads the store in documentsFolder at once, so stored scores can be read before
    // the service starts.
    SocialClient(const std::string& documentsFolder, bool approved);
    // Saves what still waits, as Shutdown does.
    ~SocialClient();
    SocialClient(const SocialClient&) = delete;
    SocialClient& operator=(const SocialClient&) = delete;

    // Starts, or starts again with new values. The product key and the secret would
    // authenticate with a remote service; an offline one has none, so neither is kept,
    // logged or written anywhere. The client holds a reference on delegates until
    // Shutdown or a later Start.
    void Start(const std::string& productKey, const std::string& secret,
               const std::string& displayName, const SocialSettings& settings,
               std::shared_ptr<SocialDelegates> delegates);
    bool IsStarted() const { return started_; }

    bool HasPlayerApproved() const { return approved_; }

    // Keeps the score when the service runs and the player approved it, then calls
    // onSuccess when the store was saved and onFailure otherwise: before returning, or, when
    // the save waits for another player's, once it has been made or has failed.
    // Either handler may be empty. A score outside the signed 32-bit range, which no
    // script can submit, is refused with a line.
    void SubmitScore(int64_t score, const std::string& leaderboardId,
                     const std::function<void()>& onSuccess,
                     const std::function<void()>& onFailure);
    SocialPlayer LocalPlayer() const;
    // The player's best stored score on the leaderboard: the highest when descending,
    // else the lowest. None for a leaderboard without one, or another player.
    std::optional<int64_t> StoredHighScore(const SocialPlayer& player,
                                           const std::string& leaderboardId, bool descending) const;
    void UnlockAchievement(const std::string& achievementId);
    // Appended to the posts file of the documents folder.
    void PostText(const std::string& text);
    void PostTextWithImage(const std::string& text, const std::string& imageName);

    // Opening calls the delegate's DashboardWillAppear first; closing calls its
    // DashboardDidDisappear last. Each does nothing when it would not change the
    // state; the dashboard opens only while the service runs.
    void OpenDashboard();
    void CloseDashboard();
    bool IsDashboardOpen() const { return dashboardOpen_; }
    void SetDashboardOrientation(int interfaceOrientation);
    int GetDashboardOrientation() const { return dashboardOrientation_; }

    void ApplicationWillResignActive();
    void ApplicationDidBecomeActive();
    bool IsActive() const { return active_; }

    // Stops the service and drops the reference on the delegate container, after saving
    // what still waits (FinishPendingSave). An open dashboard is shut without the callback:
    // the application is ending, and the host must not start its frame timer again.
    void Shutdown();

    // Makes the save that waits for another player's, if that player has finished; never
    // waits itself.
    void SavePending();
    bool HasPendingSave() const { return !pendingHandlers_.empty(); }
    // Makes the save that waits, waiting for the other player's save up to the final wait
    // (kFinalSaveWait unless set); one line when it waits, and one when it cannot be made.
    void FinishPendingSave();
    void SetFinalSaveWait(std::chrono::milliseconds wait) { finalSaveWait_ = wait; }

    const std::string& GetDisplayName() const { return displayName_; }
    const SocialSettings& GetSettings() const { return settings_; }
    // The best scores and achievements, for the dashboard overlay.
    const SocialStore& GetStore() const { return store_; }
    SocialStore& GetStore() { return store_; }

private:
    // False after one line on standard error naming the request when the service is
    // not running.
    bool Running(const char* request) const;
    // Running, and the player approved the service.
    bool Accepts(const char* request) const;
    void Post(const std::string& text, const std::string* imageName);
    // Saves the store after a change that onSuccess or onFailure answers; the call waits
    // with the others when another player's save holds the store.
    void SaveChange(const std::function<void()>& onSuccess, const std::function<void()>& onFailure);
    // Answers every waiting change with the outcome of the save that wrote them all.
    void AnswerPending(SocialStore::SaveResult result);

    SocialStore store_;
    bool approved_;
    bool started_ = false;
    bool active_ = true;
    bool dashboardOpen_ = false;
    int dashboardOrientation_ = 1;
    std::string displayName_;
    SocialSettings settings_;
    std::shared_ptr<SocialDelegates> delegates_;
    // The handlers of the changes the store holds that no save has written yet, one pair
    // per change: a save writes the whole store, and with it every change made before.
    std::vector<std::pair<std::function<void()>, std::function<void()>>> pendingHandlers_;
    std::chrono::milliseconds finalSaveWait_ = kFinalSaveWait;
};

} // namespace Mox
