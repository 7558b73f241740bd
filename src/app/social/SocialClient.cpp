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
    bool submitted = false;
    if (Accepts("score"))
    {
        if (store_.AddScore(leaderboardId, score))
            submitted = store_.Save();
        else
            std::fprintf(stderr, "social: score %lld is not a signed 32-bit value; ignored\n",
                         static_cast<long long>(score));
    }
    const std::function<void()>& handler = submitted ? onSuccess : onFailure;
    if (handler)
        handler();
}

SocialPlayer SocialClient::LocalPlayer() const
{
    return {kLocalPlayerId};
}

std::optional<int64_t> SocialClient::StoredHighScore(const SocialPlayer& player,
                                                     const std::string& leaderboardId,
                                                     bool descending) const
{
    if (player.id != kLocalPlayerId)
        return std::nullopt;
    return store_.BestScore(leaderboardId, descending);
}

void SocialClient::UnlockAchievement(const std::string& achievementId)
{
    if (Accepts("achievement") && store_.AddAchievement(achievementId))
        store_.Save();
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
    dashboardOpen_ = started_;
}

void SocialClient::CloseDashboard()
{
    if (!dashboardOpen_)
        return;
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
    started_ = false;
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
    return Running(request) && approved_;
}

} // namespace Mox
