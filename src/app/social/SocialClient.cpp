/*
 * Keeps the social service's records on this machine only: scores, achievements and posts go to a
 * store loaded from the documents folder, and the product key and secret are never used. Requests
 * are refused until Start, and those that write are also refused unless the player approved. A
 * score or a new achievement queues its handlers and tries a save. While the store is busy, they
 * wait for SavePending, or for FinishPendingSave from Shutdown or the destructor. The dashboard
 * flag brackets the delegate's appear and disappear calls.
 */
#include "app/social/SocialClient.h"

#include <cstdio>

namespace Mox {

namespace {
constexpr const char* kLocalPlayerId = "local";
} // namespace

SocialClient::SocialClient(const std::string& documentsFolder, bool approved)
    : store_(documentsFolder), approved_(approved)
{
    store_.Load();
}

SocialClient::~SocialClient()
{
    // Handlers still queued are answered here, waiting up to finalSaveWait_ if another save holds
    // the store.
    FinishPendingSave();
}

void SocialClient::Start(const std::string& /*productKey*/, const std::string& /*secret*/,
                         const std::string& displayName, const SocialSettings& settings,
                         std::shared_ptr<SocialDelegates> delegates)
{
    displayName_ = displayName;
    settings_ = settings;
    dashboardOrientation_ = settings.dashboardOrientation;
    delegates_ = std::move(delegates);
    started_ = true;
}

void SocialClient::SubmitScore(int64_t score, const std::string& leaderboardId,
                               const std::function<void()>& onSuccess,
                               const std::function<void()>& onFailure)
{
    if (Accepts("score"))
    {
        // AddScore refusing the value is the only failure logged here; an unstarted or unapproved
        // client goes straight to onFailure.
        if (store_.AddScore(leaderboardId, score))
        {
            SaveChange(onSuccess, onFailure);
            return;
        }
        std::fprintf(stderr, "social: score %lld is not a signed 32-bit value; ignored\n",
                     static_cast<long long>(score));
    }
    if (onFailure)
        onFailure();
}

void SocialClient::SaveChange(const std::function<void()>& onSuccess,
                              const std::function<void()>& onFailure)
{
    pendingHandlers_.emplace_back(onSuccess, onFailure);
    const SocialStore::SaveResult result = store_.TrySave();
    // On Busy the handlers stay queued, so nothing is answered until a later SavePending or
    // FinishPendingSave.
    if (result != SocialStore::SaveResult::Busy)
        AnswerPending(result);
}

void SocialClient::AnswerPending(SocialStore::SaveResult result)
{
    // Taken first: a handler may make a change of its own.
    const auto answered = std::move(pendingHandlers_);
    // The moved-from vector's state is unspecified, so it is cleared before handlers may queue new
    // entries.
    pendingHandlers_.clear();
    for (const auto& [onSuccess, onFailure] : answered)
    {
        const std::function<void()>& handler =
            result == SocialStore::SaveResult::Saved ? onSuccess : onFailure;
        if (handler)
            handler();
    }
}

void SocialClient::SavePending()
{
    if (!HasPendingSave())
        return;
    const SocialStore::SaveResult result = store_.TrySave();
    if (result != SocialStore::SaveResult::Busy)
        AnswerPending(result);
}

void SocialClient::FinishPendingSave()
{
    if (!HasPendingSave())
        return;
    SocialStore::SaveResult result = store_.TrySave();
    // A second, waiting try is made only when finalSaveWait_ is positive; otherwise one Busy is
    // final.
    if (result == SocialStore::SaveResult::Busy && finalSaveWait_.count() > 0)
    {
        std::fprintf(stderr, "social: waiting for another player's save to %s to finish\n",
                     store_.StorePath().c_str());
        result = store_.TrySave(finalSaveWait_);
    }
    if (result == SocialStore::SaveResult::Busy)
        std::fprintf(stderr,
                     "social: cannot save %s: another player's save still holds it; the scores "
                     "and achievements of this run are not saved\n",
                     store_.StorePath().c_str());
    AnswerPending(result);
}

SocialPlayer SocialClient::LocalPlayer() const
{
    return {kLocalPlayerId};
}

std::optional<int64_t> SocialClient::StoredHighScore(const SocialPlayer& player,
                                                     const std::string& leaderboardId,
                                                     bool descending) const
{
    // Only the local player has stored scores; any other id answers nothing rather than a score of
    // 0.
    if (player.id != kLocalPlayerId)
        return std::nullopt;
    return store_.BestScore(leaderboardId, descending);
}

void SocialClient::UnlockAchievement(const std::string& achievementId)
{
    // An achievement the store already holds triggers no save.
    if (Accepts("achievement") && store_.AddAchievement(achievementId))
        SaveChange({}, {});
}

void SocialClient::PostText(const std::string& text)
{
    Post(text, nullptr);
}

void SocialClient::PostTextWithImage(const std::string& text, const std::string& imageName)
{
    Post(text, &imageName);
}

void SocialClient::Post(const std::string& text, const std::string* imageName)
{
    // Posts are appended to the store but trigger no save or handlers of their own.
    if (Accepts("post"))
        store_.AppendPost(text, imageName);
}

void SocialClient::OpenDashboard()
{
    if (dashboardOpen_ || !Running("dashboard"))
        return;
    // Held for the call: the delegate may shut the service down from inside it.
    const std::shared_ptr<SocialDelegates> delegates = delegates_;
    if (delegates && delegates->delegate)
        delegates->delegate->DashboardWillAppear();
    // If the delegate called Shutdown from inside, started_ is now false, so the dashboard is not
    // marked open.
    dashboardOpen_ = started_;
}

void SocialClient::CloseDashboard()
{
    if (!dashboardOpen_)
        return;
    // Cleared before the delegate runs, so a close made from inside it returns at once.
    dashboardOpen_ = false;
    const std::shared_ptr<SocialDelegates> delegates = delegates_;
    if (delegates && delegates->delegate)
        delegates->delegate->DashboardDidDisappear();
}

void SocialClient::SetDashboardOrientation(int interfaceOrientation)
{
    dashboardOrientation_ = interfaceOrientation;
}

void SocialClient::ApplicationWillResignActive()
{
    active_ = false;
}

void SocialClient::ApplicationDidBecomeActive()
{
    active_ = true;
}

void SocialClient::Shutdown()
{
    FinishPendingSave();
    started_ = false;
    // The delegate gets no DashboardDidDisappear here.
    dashboardOpen_ = false;
    delegates_.reset();
}

bool SocialClient::Running(const char* request) const
{
    if (!started_)
        std::fprintf(stderr, "social: the service is not started; %s ignored\n", request);
    return started_;
}

bool SocialClient::Accepts(const char* request) const
{
    // Running goes first, so an unstarted client logs even when the player has not approved.
    return Running(request) && approved_;
}

} // namespace Mox
