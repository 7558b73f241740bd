/*
 * Forwards the host's life-cycle events to the view and the social client: launch sets a 1/60 s
 * timer and starts it before adding Scorely, activity changes pause or resume the view before the
 * social client hears of them, and termination goes to the view alone.
 */
#include "app/MoxAppDelegate.h"
#include "app/GLView.h"
#include "app/social/SocialClient.h"

namespace Mox {

MoxAppDelegate::MoxAppDelegate(GLView& view, SocialClient& social) : view_(view), social_(social)
{}

void MoxAppDelegate::DidFinishLaunching()
{
    view_.SetAnimationInterval(1.0 / 60.0);
    view_.StartAnimation();
    view_.InitScorely();
}

void MoxAppDelegate::WillResignActive()
{
    view_.BeginPause(PauseReason::Inactive);
    social_.ApplicationWillResignActive();
}

void MoxAppDelegate::DidBecomeActive()
{
    view_.EndPause(PauseReason::Inactive);
    social_.ApplicationDidBecomeActive();
}

void MoxAppDelegate::WillTerminate()
{
    view_.Terminate();
}

} // namespace Mox
