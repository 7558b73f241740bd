#include "app/sdl/SdlHost.h"
#include "app/GLView.h"
#include "app/HostClock.h"
#include "app/MoxAppDelegate.h"
#include "app/PlayerOptions.h"
#include "app/TiltKeys.h"
#include "app/TouchTracker.h"
#include "app/UrlOpener.h"
#include "app/headless/PngWriter.h"
#include "app/sdl/EndSignals.h"
#include "app/sdl/SdlSurface.h"
#include "app/sdl/X11WindowWatch.h"
#include "app/social/DashboardOverlay.h"
#include "app/social/SocialClient.h"
#include "render/IRenderManager.h"
#include "render/gl/GLRenderManager.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace Mox {

namespace {

constexpr double kTick = 1.0 / 60.0;
// The accelerometer reads at half the frame rate.
constexpr uint64_t kTicksPerReading = 2;
// Finger ids are SDL's; the mouse gets one no finger has.
constexpr int64_t kMouseFinger = INT64_MIN;

// One window run: SDL's events against the view.
class WindowRun
{
public:
    WindowRun(SdlSurface& surface, SocialClient& social, GLView& view, MoxAppDelegate& app,
              X11WindowWatch& watch)
        : surface_(surface), social_(social), view_(view), app_(app), watch_(watch)
    {}

    // False once the player asked to end the game.
    bool HandleEvent(const SDL_Event& event)
    {
        switch (event.type)
        {
        case SDL_QUIT:
            return false;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                app_.WillResignActive();
            else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                app_.DidBecomeActive();
            else if (event.window.event == SDL_WINDOWEVENT_MINIMIZED)
                view_.BeginPause(PauseReason::Minimised);
            else if (event.window.event == SDL_WINDOWEVENT_RESTORED)
                view_.EndPause(PauseReason::Minimised);
            else if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                return false;
            else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                     event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                surface_.Redraw();
            return true;
        case SDL_KEYDOWN:
            if (event.key.repeat != 0)
                return true;
            if (social_.IsDashboardOpen())
            {
                TurnDashboardPage();
                return true;
            }
            return HandleKey(event.key.keysym.sym);
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button != SDL_BUTTON_LEFT)
                return true;
            if (social_.IsDashboardOpen())
                TurnDashboardPage();
            else
                Pointer(TouchMessage::Down, kMouseFinger, PixelCentre(event.button.x),
                        PixelCentre(event.button.y));
            return true;
        case SDL_MOUSEMOTION:
            if ((event.motion.state & SDL_BUTTON_LMASK) != 0)
                Pointer(TouchMessage::Move, kMouseFinger, PixelCentre(event.motion.x),
                        PixelCentre(event.motion.y));
            return true;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT)
                Pointer(TouchMessage::Up, kMouseFinger, PixelCentre(event.button.x),
                        PixelCentre(event.button.y));
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            Finger(event.tfinger);
            return true;
        case SDL_SYSWMEVENT:
            watch_.NoteSystemEvent(*event.syswm.msg);
            return true;
        default:
            return true;
        }
    }

    // One tick of 1/60 s: tilt, the frame timer, the dashboard and the window's content.
    void Tick(double now)
    {
        ++ticks_;
        const Uint8* keys = SDL_GetKeyboardState(nullptr);
        tilt_.Update(kTick, int(keys[SDL_SCANCODE_RIGHT]) - int(keys[SDL_SCANCODE_LEFT]),
                     int(keys[SDL_SCANCODE_UP]) - int(keys[SDL_SCANCODE_DOWN]));
        if (ticks_ % kTicksPerReading == 0)
        {
            double gravity[3];
            tilt_.Reading(gravity);
            view_.OnAccelerometer(gravity[0], gravity[1], gravity[2]);
        }

        const bool drew = view_.FireTimerIfDue(now);
        if (social_.IsDashboardOpen() != dashboardShown_)
        {
            dashboardShown_ = social_.IsDashboardOpen();
            dashboardPage_ = 0;
            if (dashboardShown_)
                ShowDashboard();
            else
                surface_.ShowFrames();
        }
        else if (!drew && view_.IsAnimating())
            surface_.Redraw();
    }

    uint64_t Ticks() const { return ticks_; }

    // Paused, nothing changes on screen until an event comes: the view's timer is stopped
    // and the dashboard shows as it did.
    bool Paused() const
    {
        return !view_.IsAnimating() && social_.IsDashboardOpen() == dashboardShown_;
    }

private:
    bool HandleKey(SDL_Keycode key)
    {
        switch (key)
        {
        case SDLK_ESCAPE:
            return false;
        case SDLK_1:
            tilt_.Hold(kOrientationPortrait);
            return true;
        case SDLK_2:
            tilt_.Hold(kOrientationLandscape);
            return true;
        case SDLK_3:
            tilt_.Hold(kOrientationPortraitUpsideDown);
            return true;
        case SDLK_4:
            tilt_.Hold(kOrientationLandscapeOther);
            return true;
        default:
            return true;
        }
    }

    void Finger(const SDL_TouchFingerEvent& finger)
    {
        int windowWidth = 0;
        int windowHeight = 0;
        surface_.WindowSize(windowWidth, windowHeight);
        const float x = finger.x * float(windowWidth);
        const float y = finger.y * float(windowHeight);
        if (finger.type == SDL_FINGERDOWN && social_.IsDashboardOpen())
        {
            TurnDashboardPage();
            return;
        }
        const TouchMessage message = finger.type == SDL_FINGERDOWN     ? TouchMessage::Down
                                     : finger.type == SDL_FINGERMOTION ? TouchMessage::Move
                                                                       : TouchMessage::Up;
        Pointer(message, int64_t(finger.fingerId), x, y);
    }

    // The mouse names whole pixels, and a pixel is touched at its centre: one click on the
    // pixel where two buttons laid edge to edge meet presses one of them, not both.
    static float PixelCentre(Sint32 pixel) { return float(pixel) + 0.5f; }

    void Pointer(TouchMessage message, int64_t finger, float windowX, float windowY)
    {
        float view[2];
        const bool onPicture = surface_.ViewPointFromWindow(windowX, windowY, view);
        bool changed = false;
        switch (message)
        {
        case TouchMessage::Down:
            // The bars beside the picture are no part of the screen.
            if (onPicture)
                changed = tracker_.Down(finger, view[0], view[1]);
            break;
        case TouchMessage::Move:
            changed = tracker_.Move(finger, view[0], view[1]);
            break;
        case TouchMessage::Up:
            changed = tracker_.Up(finger, view[0], view[1]);
            break;
        }
        if (changed)
            view_.OnTouches(message, tracker_.Touches().data(), tracker_.Touches().size());
    }

    void ShowDashboard()
    {
        std::vector<uint8_t> picture;
        int width = 0;
        int height = 0;
        surface_.ReadPicture(picture, width, height);
        dashboardPages_ = DashboardPages(social_, width, height);
        DrawDashboard(social_, picture, width, height, dashboardPage_);
        surface_.ShowPicture(picture, width, height);
    }

    // The player's key or click: the dashboard's next page, or after its last, its close.
    void TurnDashboardPage()
    {
        if (dashboardShown_ && dashboardPage_ + 1 < dashboardPages_)
        {
            ++dashboardPage_;
            ShowDashboard();
        }
        else
            social_.CloseDashboard();
    }

    SdlSurface& surface_;
    SocialClient& social_;
    GLView& view_;
    MoxAppDelegate& app_;
    X11WindowWatch& watch_;
    TouchTracker tracker_;
    TiltKeys tilt_;
    uint64_t ticks_ = 0;
    bool dashboardShown_ = false;
    int dashboardPage_ = 0;
    int dashboardPages_ = 1;
};

// SDL reads the X connection for events, and a server that does not answer holds it there.
bool PollEvent(EndSignals& signals, SDL_Event& event)
{
    EndSignals::DisplayWait wait(&signals);
    return SDL_PollEvent(&event) != 0;
}

// An event, waiting for one up to timeout milliseconds (-1: however long).
bool WaitEvent(EndSignals& signals, SDL_Event& event, int timeout)
{
    EndSignals::DisplayWait wait(&signals);
    return (timeout < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeout)) != 0;
}

// What ends every run, closed or cut off from its display: the picture asked for, then the
// game's release. Answers the process's exit status.
int EndRun(const PlayerOptions& options, SdlSurface& surface, MoxAppDelegate& app,
           EndSignals& signals)
{
    int status = 0;
    if (!options.screenshotPath.empty())
    {
        if (surface.DisplayLost())
        {
            std::fprintf(stderr, "window: no screenshot: the display is gone\n");
            status = 1;
        }
        else
        {
            std::vector<uint8_t> picture;
            int width = 0;
            int height = 0;
            surface.ReadShownPicture(picture, width, height);
            if (!WritePng(options.screenshotPath, picture, width, height))
                status = 1;
        }
    }
    signals.Releasing();
    app.WillTerminate();
    signals.Released(status);
    return status;
}

// The last words name the run's objects, which go now; a connection that breaks while they
// are taken down ends a run that has ended already, with its status.
int EndedRun(X11WindowWatch& watch, int status)
{
    watch.OnDisplayLost([status] { return status; });
    return status;
}

int Run(const PlayerOptions& options, const DeviceSettings& settings, X11WindowWatch& watch,
        EndSignals& signals)
{
    std::unique_ptr<SdlSurface> surface =
        SdlSurface::Create(options.width, options.height, kOrientationLandscape, "mox");
    if (!surface)
        return 1;
    watch.Watch(surface->Window());
    SteadyHostClock clock;
    SocialClient social(settings.documentsPath, options.socialApproved);
    DeviceSettings engineSettings = settings;
    engineSettings.openUrl = OpenUrlWithXdgOpen;
    GLView view(*surface, clock, social, engineSettings);
    MoxAppDelegate app(view, social);
    // Wherever the run stood when the X server went, from the start-up frame on, the game
    // ends as on a close, its release saving what it keeps; the surface stops asking SDL
    // for anything first.
    watch.OnDisplayLost([&] {
        surface->LoseDisplay();
        return EndRun(options, *surface, app, signals);
    });
    // A signal ends the game as Escape does; one that finds the run waiting on an X server
    // that does not answer ends it as the server's loss would, on the signals' thread.
    surface->WaitsOnDisplayWith(&signals);
    signals.Playing(
        [] {
            SDL_Event quit = {};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        },
        [&] {
            surface->LoseDisplay();
            return EndRun(options, *surface, app, signals);
        });
    if (!view.CreateEngine())
        return EndedRun(watch, 1);
    app.DidFinishLaunching();

    WindowRun run(*surface, social, view, app, watch);
    double nextTick = clock.Now() + kTick;
    bool playing = true;
    // A window destroyed from outside ends the run as a close does.
    while (playing && !watch.WindowGone() && signals.EndAsked() == 0)
    {
        SDL_Event event;
        while (playing && PollEvent(signals, event))
            playing = run.HandleEvent(event);
        if (!playing || watch.WindowGone())
            break;
        // Out of memory in a frame or an event: the game has ended already, and said why.
        if (view.Failed())
            return EndedRun(watch, 1);
        const double now = clock.Now();
        // While the game plays, a tick comes when the view's timer is due, so that each tick
        // draws a frame and N ticks give N + 1 updates, as headless; a loop of its own would
        // now and then come a little early and draw nothing. Paused, ticks go on each 1/60 s.
        const double due = view.IsAnimating() ? view.NextTick() : nextTick;
        // A paused game sleeps until an event comes, unless a tick limit still has to be
        // counted; a running one until an event or its next tick.
        const bool waitForEvent = run.Paused() && !options.frames;
        if (waitForEvent || now < due)
        {
            const int timeout = waitForEvent ? -1 : int(std::ceil((due - now) * 1000.0));
            if (WaitEvent(signals, event, timeout))
                playing = run.HandleEvent(event);
            continue;
        }
        run.Tick(now);
        // A loop that fell behind starts afresh rather than running the missed ticks.
        nextTick = std::max(nextTick + kTick, now);
        if (options.frames && run.Ticks() >= *options.frames)
            playing = false;
    }
    return EndedRun(watch, EndRun(options, *surface, app, signals));
}

// When no display answers, SDL falls back on a driver that shows nothing, and the game
// would play unseen until a signal. Answers the line that says which display could not be
// opened, or nothing when the driver shows the game or the user chose it by name.
std::string NoDisplayReason()
{
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    if (chosen != nullptr && chosen[0] != '\0')
        return std::string();
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver != nullptr ? driver : "";
    if (name != "offscreen" && name != "dummy" && name != "evdev")
        return std::string();

    std::string displays;
    const auto nameDisplay = [&displays](const char* kind, const char* variable) {
        const char* value = SDL_getenv(variable);
        if (value == nullptr || value[0] == '\0')
            return;
        displays += displays.empty() ? "" : " nor ";
        displays += std::string("the ") + kind + " display \"" + value + "\" (" + variable + ")";
    };
    nameDisplay("X", "DISPLAY");
    nameDisplay("Wayland", "WAYLAND_DISPLAY");
    std::string line = "window: ";
    line += displays.empty() ? "no display to open: neither DISPLAY nor WAYLAND_DISPLAY is set"
                             : "cannot open " + displays;
    return line + "; to play without a window, run mox with --headless";
}

// SDL starts on the X display DISPLAY names unless told another driver. A server that takes
// the connection and never answers (stopped, or behind a suspended forwarding) would hold
// that start for good, so one connection is tried first, on a deadline.
void AwaitXDisplay(EndSignals& signals)
{
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    const char* display = SDL_getenv("DISPLAY");
    if ((driver != nullptr && driver[0] != '\0' && std::strcmp(driver, "x11") != 0) ||
        display == nullptr || display[0] == '\0')
        return;
    signals.AwaitAnswer(std::string("window: the X display \"") + display +
                        "\" (DISPLAY) does not answer; to play without a window, run mox with "
                        "--headless");
    TryXDisplay();
    signals.Answered();
}

} // namespace

void SetWindowHints()
{
    // Touches come from finger events and clicks from mouse events, each once.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The click that brings the window to the front is the player's first touch, not lost.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The end signals are the host's: SDL's handlers would hold them for an event loop that
    // a stuck display keeps from ever looking.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

int RunWindow(const PlayerOptions& options, const DeviceSettings& settings)
{
    SetWindowHints();
    EndSignals signals;
    AwaitXDisplay(signals);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    {
        std::fprintf(stderr, "window: cannot start SDL's video: %s\n", SDL_GetError());
        return 1;
    }
    const std::string noDisplay = NoDisplayReason();
    if (!noDisplay.empty())
    {
        std::fprintf(stderr, "%s\n", noDisplay.c_str());
        SDL_Quit();
        return 1;
    }
    X11WindowWatch watch;
    const int status = Run(options, settings, watch, signals);
    // Also a run whose game never started: what is left is the teardown.
    signals.Released(status);
    // Closing SDL's connections to a display whose window was destroyed from outside would
    // read the errors still due about it, by when SDL has put back the handler that ends
    // the process on them; the process's end closes them as well.
    if (!watch.WindowGone())
        SDL_Quit();
    return status;
}

} // namespace Mox
