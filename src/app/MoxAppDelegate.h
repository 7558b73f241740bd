#pragma once

namespace Mox {

class GLView;
class SocialClient;

// The application delegate: turns the life-cycle events of the host into the view's and
// the social client's calls, in the order the game relies on.
class MoxAppDelegate
{
public:
    // Both outlive the delegate.
    MoxAppDelegate(GLView& view, SocialClient& social);

    // After the engine's start-up: the timer starts at 1/60 s and only then the social
    // binding is made, so the script's init and the start-up frame run without it.
    void DidFinishLaunching();
    // The timer stops before the social client hears of it, and starts before it does,
    // unless something else (the dashboard) still pauses the game.
    void WillResignActive();
    void DidBecomeActive();
    void WillTerminate();

private:
    GLView& view_;
    SocialClient& social_;
};

} // namespace Mox
