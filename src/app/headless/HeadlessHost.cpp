#include "app/headless/HeadlessHost.h"
#include "app/GLView.h"
#include "app/HostClock.h"
#include "app/MoxAppDelegate.h"
#include "app/PlayerOptions.h"
#include "app/headless/HeadlessGLContext.h"
#include "app/headless/HeadlessSurface.h"
#include "app/headless/InputScript.h"
#include "app/headless/PngWriter.h"
#include "app/social/DashboardOverlay.h"
#include "app/social/SocialClient.h"
#include "render/gl/GLRenderManager.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace Mox {

namespace {

constexpr double kTick = 1.0 / 60.0;
constexpr uint32_t kDefaultTicks = 60;
// The accelerometer reads at half the frame rate.
constexpr uint32_t kTicksPerReading = 2;

// One run: the events of the input file against the view, counting ticks.
class HeadlessRun
{
public:
    HeadlessRun(HeadlessSurface& surface, FixedStepClock& clock, SocialClient& social, GLView& view,
                MoxAppDelegate& app, std::optional<uint32_t> tickLimit)
        : surface_(surface), clock_(clock), social_(social), view_(view), app_(app),
          tickLimit_(tickLimit)
    {}

    // False when the run must end here: the tick limit or a quit.
    bool Handle(const InputEvent& event)
    {
        switch (event.kind)
        {
        case InputEvent::Kind::Frames:
            for (uint32_t frame = 0; frame < event.frames; ++frame)
            {
                if (!Tick())
                    return false;
            }
            return !LimitReached();
        case InputEvent::Kind::TouchDown:
            Touches(TouchMessage::Down, TouchPhase::Began, event.points);
            return true;
        case InputEvent::Kind::TouchMove:
            Touches(TouchMessage::Move, TouchPhase::Moved, event.points);
            return true;
        case InputEvent::Kind::TouchUp:
            // The file lists the fingers still held; the lifted ones are gone already.
            Touches(TouchMessage::Up, TouchPhase::Stationary, event.points);
            return true;
        case InputEvent::Kind::Accelerometer:
            // The device is held so until the next line, reading as a real one does: a
            // reading that turns the orientation is taken with the old one's angle, and
            // only the readings after it give the angle in the new one.
            for (int axis = 0; axis < 3; ++axis)
                held_[axis] = event.accel[axis];
            holding_ = true;
            ticksSinceReading_ = 0;
            view_.OnAccelerometer(held_[0], held_[1], held_[2]);
            return true;
        case InputEvent::Kind::Resign:
            app_.WillResignActive();
            return true;
        case InputEvent::Kind::Activate:
            app_.DidBecomeActive();
            return true;
        case InputEvent::Kind::DashboardOpen:
            social_.OpenDashboard();
            if (social_.IsDashboardOpen())
                std::printf("%s", DashboardText(social_).c_str());
            return true;
        case InputEvent::Kind::DashboardClose:
            social_.CloseDashboard();
            return true;
        case InputEvent::Kind::Screenshot:
            screenshotsWritten_ = Screenshot(event.path) && screenshotsWritten_;
            return true;
        case InputEvent::Kind::Quit:
            return false;
        }
        return true;
    }

    bool Screenshot(const std::string& path)
    {
        std::vector<uint8_t> picture;
        int width = 0;
        int height = 0;
        surface_.Picture(picture, width, height);
        if (social_.IsDashboardOpen())
            DrawDashboard(social_, picture, width, height);
        return WritePng(path, picture, width, height);
    }

    bool ScreenshotsWritten() const { return screenshotsWritten_; }

private:
    // Time passes whether or not the timer runs; a stopped timer draws nothing.
    bool Tick()
    {
        if (LimitReached() || view_.Failed())
            return false;
        clock_.Tick();
        ++ticks_;
        if (holding_ && ++ticksSinceReading_ == kTicksPerReading)
        {
            ticksSinceReading_ = 0;
            view_.OnAccelerometer(held_[0], held_[1], held_[2]);
        }
        view_.FireTimerIfDue(clock_.Now());
        return true;
    }

    bool LimitReached() const { return tickLimit_ && ticks_ >= *tickLimit_; }

    void Touches(TouchMessage message, TouchPhase phase, const std::vector<float>& points)
    {
        std::vector<Touch> touches;
        for (size_t index = 0; index + 1 < points.size(); index += 2)
            touches.push_back({points[index], points[index + 1], phase});
        view_.OnTouches(message, touches.data(), touches.size());
    }

    HeadlessSurface& surface_;
    FixedStepClock& clock_;
    SocialClient& social_;
    GLView& view_;
    MoxAppDelegate& app_;
    std::optional<uint32_t> tickLimit_;
    uint64_t ticks_ = 0;
    bool screenshotsWritten_ = true;
    // The reading of the last accel line; none before the first.
    bool holding_ = false;
    double held_[3] = {0, 0, 0};
    uint32_t ticksSinceReading_ = 0;
};

} // namespace

int RunHeadless(const PlayerOptions& options, const DeviceSettings& settings,
                GLView::RenderManagerFactory factory)
{
    // Headless runs make no sound and need no sound card; a setting of the user's stays.
    setenv("ALSOFT_DRIVERS", "null", 0);

    std::vector<InputEvent> events;
    if (!options.inputPath.empty())
    {
        if (!LoadInputScript(options.inputPath, events))
            return 1;
    }
    else
    {
        InputEvent frames;
        frames.kind = InputEvent::Kind::Frames;
        frames.frames = options.frames.value_or(kDefaultTicks);
        events.push_back(frames);
    }

    std::unique_ptr<HeadlessGLContext> gl =
        HeadlessGLContext::Create(unsigned(options.width), unsigned(options.height));
    if (!gl)
        return 1;
    HeadlessSurface surface(*gl);
    FixedStepClock clock(kTick);
    SocialClient social(settings.documentsPath, options.socialApproved);
    DeviceSettings engineSettings = settings;
    engineSettings.openUrl = [](const char* url) {
        std::printf("OpenURL (headless, not opened): %s\n", url);
    };

    int status = 1;
    {
        GLView view(surface, clock, social, engineSettings, std::move(factory));
        if (!view.CreateEngine())
            return status;
        MoxAppDelegate app(view, social);
        app.DidFinishLaunching();

        HeadlessRun run(surface, clock, social, view, app,
                        options.inputPath.empty() ? std::nullopt : options.frames);
        for (const InputEvent& event : events)
        {
            if (!run.Handle(event) || view.Failed())
                break;
        }
        // The game has ended already, and said why.
        if (view.Failed())
            return 1;
        bool written = run.ScreenshotsWritten();
        if (!options.screenshotPath.empty())
            written = run.Screenshot(options.screenshotPath) && written;
        status = written ? 0 : 1;
        app.WillTerminate();
    }
    return status;
}

} // namespace Mox
