#pragma once
#include "app/DeviceMotion.h"
#include "app/TouchInput.h"
#include "app/social/ISocialDelegate.h"

#include <functional>
#include <memory>
#include <string>

namespace Mox {

class HostClock;
class IHostSurface;
class IRenderManager;
class MoxScorely;
class SocialClient;

// What pauses the game. Each holds it on its own, whatever order they come and go in:
// frames run only while none holds it.
enum class PauseReason : unsigned
{
    Dashboard = 1u << 0, // the social dashboard shows
    Inactive = 1u << 1,  // the application is not active (a window without the focus)
    Minimised = 1u << 2, // the window is minimised
};

// What the view tells the engine about the device and the game at start-up.
struct DeviceSettings
{
    std::string model;         // the device model string
    bool tablet = false;       // the tablet idiom
    std::string mediaPath;     // the game folder: scene files, scripts, images, sounds
    std::string documentsPath; // where the game keeps its files
    // Where the engine's accepted URLs go; none says so on each URL.
    std::function<void(const char* url)> openUrl;
};

// The GL view: builds the engine in its fixed order on the host's surface, draws one
// frame per timer tick, passes touches and tilt on, and takes the engine down at the end.
// The timer is the host's loop asking FireTimerIfDue; while it is stopped no frame runs.
class GLView : public ISocialDelegate
{
public:
    using RenderManagerFactory = std::function<std::unique_ptr<IRenderManager>()>;

    // The surface, clock and social client outlive the view. Without a factory the engine
    // is a GLRenderManager that hands URLs to the settings' openUrl.
    GLView(IHostSurface& surface, HostClock& clock, SocialClient& social, DeviceSettings settings,
           RenderManagerFactory factory = {});
    // Stops the timer and deletes the engine; the social binding is Terminate's.
    ~GLView() override;
    GLView(const GLView&) = delete;
    GLView& operator=(const GLView&) = delete;

    // Engine start-up on the surface's complete framebuffer, ending with one frame drawn.
    // False, after saying so on standard error, when the main script failed: the engine
    // stands, but without a script there is no game to play. False too when memory ran out.
    bool CreateEngine();
    // One frame; then what the script printed this frame goes to standard output.
    void DrawView();
    // The picture of the game as it stands, drawn without running a frame of it.
    void RedrawView();

    // Starting while running restarts the timer rather than adding a second one; the
    // first frame after a start measures from the start, so a pause never enters a frame.
    // Nothing starts while a pause holds the game.
    void StartAnimation();
    void StopAnimation();
    bool IsAnimating() const { return animating_; }
    // Takes effect at once when the timer runs.
    void SetAnimationInterval(double seconds);
    // Draws a frame when the timer runs and its tick is due at `now`; true when it drew.
    bool FireTimerIfDue(double now);
    // When the timer's next tick is due, while it runs.
    double NextTick() const { return nextTick_; }

    // Stops the timer until this reason, and every other that holds the game, has ended;
    // ending the last one starts it (again, when it runs, as a start does).
    void BeginPause(PauseReason reason);
    void EndPause(PauseReason reason);

    // The script's release runs while the whole engine still exists; then the social
    // binding shuts the service down and goes. No frame runs afterwards.
    void Terminate();
    bool IsTerminated() const { return terminated_; }
    // A C++ allocation failed in the engine's start-up, a frame, a touch or a tilt: the game
    // has ended as on a script error, with a line, its release run when its init had, and no
    // frame after. The host ends the run with a failure status.
    bool Failed() const { return failed_; }
    // Adds the global Scorely to the main script, when there is one.
    void InitScorely();

    void OnTouches(TouchMessage message, const Touch* touches, size_t count);
    void OnAccelerometer(double x, double y, double z);

    // The social client's dashboard pauses the game while it shows.
    void DashboardWillAppear() override;
    void DashboardDidDisappear() override;

    const TouchInput& Touches() const { return touches_; }
    const DeviceMotion& Motion() const { return motion_; }

    int backingWidth = 0;
    int backingHeight = 0;
    double animationInterval = 1.0 / 60.0;
    double lastTime = 0;
    double currentTime = 0;
    float elapsedTime = 0;
    std::unique_ptr<IRenderManager> rm;
    float fr = 0; // the filtered device rotation
    // The interface orientation the status bar was last turned to (3 and 4 are the two
    // landscapes); 0 until a landscape tilt turns it. Linux hosts draw no status bar, so
    // it is kept for whatever shows one.
    int statusBarOrientation = 0;
    std::unique_ptr<MoxScorely> scy;

private:
    // Writes the engine's script output to standard output, one line per printed text,
    // and empties it, so it is seen as the game runs and never piles up.
    void WriteScriptOutput();
    bool StartEngine();
    void DrawFrame();
    // Terminate, calling the script's release only when `scriptRelease`.
    void End(bool scriptRelease);
    // Runs `work`, and ends the game when it runs out of memory. Never from inside a Lua
    // call: the end closes the script state.
    template <typename Work> void EndIfOutOfMemory(const char* during, Work&& work);

    IHostSurface& surface_;
    HostClock& clock_;
    SocialClient& social_; // the platform's client, shared with the application delegate
    DeviceSettings settings_;
    RenderManagerFactory factory_;
    bool animating_ = false;
    unsigned pauses_ = 0; // the PauseReason bits that hold the game
    double nextTick_ = 0;
    bool terminated_ = false;
    bool initRan_ = false;
    bool failed_ = false;
    bool drawing_ = false;          // inside the engine's frame
    bool redrawAfterFrame_ = false; // the dashboard opened during the frame
    TouchInput touches_;
    DeviceMotion motion_; // the raw rotation `a` and `scyOrientation`
};

} // namespace Mox
