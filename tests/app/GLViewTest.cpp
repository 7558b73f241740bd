#include "app/GLView.h"
#include "app/HostClock.h"
#include "app/MoxAppDelegate.h"
#include "app/RotationFilter.h"
#include "app/headless/HeadlessGLContext.h"
#include "app/headless/HeadlessSurface.h"
#include "app/social/MoxScorely.h"
#include "app/social/SocialClient.h"
#include "render/gl/GLRenderManager.h"
#include "render/gl/GLTexture.h"
#include "support/HostCallRenderManager.h"
#include "support/ReplacedNew.h"
#include "support/TempFolder.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace Mox {
namespace {

constexpr double kTick = 1.0 / 60.0;

// The recording engine, whose frame makes one more C++ allocation after the script's update
// and its drawing, made to fail when armed: where the GUI's update of a long label ran out of
// memory, outside any binding.
class AllocatingRenderManager : public TestSupport::HostCallRenderManager
{
public:
    using HostCallRenderManager::HostCallRenderManager;

    void Render(float seconds) override
    {
        HostCallRenderManager::Render(seconds);
        if (!failInFrame)
            return;
        failInFrame = false;
        TestSupport::FailCxxAllocationAfter(0);
        layout_.assign(64, 0.0f);
    }

    bool failInFrame = false;

private:
    std::vector<float> layout_;
};

// A view on a headless surface with a fixed clock, a recording engine and a game folder
// holding the test's game.lua.
class GLViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(game.Path().empty());
        ASSERT_FALSE(documents.Path().empty());
        setenv("ALSOFT_DRIVERS", "null", 1);
        gl = HeadlessGLContext::Create(320, 480);
        ASSERT_NE(gl, nullptr);
        surface = std::make_unique<HeadlessSurface>(*gl);
        social = std::make_unique<SocialClient>(documents.Path(), true);
        IRenderManager::isPad = false;
        IRenderManager::aspect = 0;
        IRenderManager::deviceWidth = 0;
        IRenderManager::deviceHeight = 0;
        GLTexture::skipFirstMipLevel = false;
    }

    void TearDown() override
    {
        app.reset();
        view.reset();
        GLTexture::skipFirstMipLevel = false;
    }

    void WriteGame(const std::string& script) { std::ofstream(game.File("game.lua")) << script; }

    // Builds the engine and launches, as the hosts do.
    void Launch(const std::string& model = "Linux", bool tablet = false)
    {
        DeviceSettings settings;
        settings.model = model;
        settings.tablet = tablet;
        settings.mediaPath = game.Path() + "/";
        settings.documentsPath = documents.Path();
        view = std::make_unique<GLView>(*surface, clock, *social, settings, [this] {
            log.push_back("create width " + std::to_string(int(IRenderManager::deviceWidth)) +
                          " height " + std::to_string(int(IRenderManager::deviceHeight)) +
                          " cull " + std::to_string(int(glIsEnabled(GL_CULL_FACE))) + " isPad " +
                          std::to_string(IRenderManager::isPad));
            auto manager = std::make_unique<AllocatingRenderManager>(log);
            manager->social = social.get();
            manager->failInFrame = failInFirstFrame;
            rm = manager.get();
            return manager;
        });
        created = view->CreateEngine();
        app = std::make_unique<MoxAppDelegate>(*view, *social);
        app->DidFinishLaunching();
    }

    // Answers how many frames the ticks drew.
    int Ticks(int count)
    {
        int drawn = 0;
        for (int tick = 0; tick < count; ++tick)
        {
            clock.Tick();
            drawn += view->FireTimerIfDue(clock.Now()) ? 1 : 0;
        }
        return drawn;
    }

    TempFolder game{"app"};
    TempFolder documents{"app"};
    std::unique_ptr<HeadlessGLContext> gl;
    std::unique_ptr<HeadlessSurface> surface;
    FixedStepClock clock{kTick};
    std::unique_ptr<SocialClient> social;
    std::vector<std::string> log;
    AllocatingRenderManager* rm = nullptr;
    bool failInFirstFrame = false;
    bool created = false; // what CreateEngine answered
    std::unique_ptr<GLView> view;
    std::unique_ptr<MoxAppDelegate> app;
};

const char* const kPrintingGame = R"(
function init() Mox:Print("init " .. type(Scorely)) end
function update() Mox:Print("update " .. type(Scorely)) end
function release() Mox:Print("release") end
)";

TEST_F(GLViewTest, StartUpRunsInItsFixedOrderAndDrawsOneFrame)
{
    WriteGame(kPrintingGame);
    Launch("Linux", true);
    const std::vector<std::string> expected = {
        // The statics and the fixed GL state exist before the engine; the tablet flag
        // and the aspect follow it, before any script runs.
        "create width 320 height 480 cull 1 isPad 0",
        "SetDeviceName Linux isPad 1 aspect 0.666667",
        "SetMediaPath recursive",
        "SetDocumentsPath " + documents.Path(),
        "SetSoundManager",
        "LoadLuaScript game",
        "script init nil",
        "LayoutGuiViews",
        "Render",
        "script update nil",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(rm->frameTimes, std::vector<float>{0.0f});
    EXPECT_TRUE(view->IsAnimating());
}

TEST_F(GLViewTest, ScorelyExistsFromTheFirstTimerFrameOn)
{
    WriteGame(kPrintingGame);
    Launch();
    ASSERT_NE(view->scy, nullptr);
    EXPECT_EQ(view->Motion().scyOrientation, 3);
    log.clear();
    EXPECT_EQ(Ticks(1), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"Render", "script update userdata"}));
}

TEST_F(GLViewTest, NoSocialBindingWhenTheMainScriptFailedToLoad)
{
    WriteGame("function init( end");
    Launch();
    EXPECT_EQ(view->scy, nullptr);
    // The game runs on without a script.
    EXPECT_EQ(Ticks(2), 2);
}

TEST_F(GLViewTest, OldPhoneModelsSkipTheTopMipLevel)
{
    WriteGame(kPrintingGame);
    const struct
    {
        const char* model;
        bool skip;
    } cases[] = {{"iPhone1,1", true}, {"iPod1,1", true},    {"iPhone1,2", true},
                 {"iPod2,1", true},   {"iPhone2,1", false}, {"Linux", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.model);
        Launch(c.model);
        EXPECT_EQ(GLTexture::skipFirstMipLevel, c.skip);
        EXPECT_EQ(std::string(rm->GetDeviceName().Data()), c.model);
        app->WillTerminate();
    }
}

TEST_F(GLViewTest, FramesFilterTheRawRotationAndMeasureTheirTime)
{
    WriteGame(kPrintingGame);
    Launch();
    // In the landscape the engine starts in, a device tipped towards +y reads a quarter turn.
    view->OnAccelerometer(0.5, 0.5, 0);
    const float raw = view->Motion().a;
    ASSERT_NE(raw, 0.0f);
    rm->filtered.clear();
    rm->frameTimes.clear();
    EXPECT_EQ(Ticks(2), 2);
    const float first = FilterDeviceRotation(raw, 0);
    EXPECT_EQ(rm->filtered, (std::vector<float>{first, FilterDeviceRotation(raw, first)}));
    EXPECT_EQ(rm->GetFilteredDeviceRotation(), view->fr);
    EXPECT_EQ(rm->frameTimes, (std::vector<float>{float(kTick), float(kTick)}));
}

TEST_F(GLViewTest, TimerRestartsRatherThanDoublingAndPausesNeverEnterAFrame)
{
    WriteGame(kPrintingGame);
    Launch();
    rm->frameTimes.clear();
    // A start while running, as on the first activation after launch.
    app->DidBecomeActive();
    EXPECT_EQ(Ticks(3), 3);

    app->WillResignActive();
    EXPECT_FALSE(view->IsAnimating());
    EXPECT_FALSE(social->IsActive());
    EXPECT_EQ(Ticks(30), 0);
    app->DidBecomeActive();
    EXPECT_TRUE(social->IsActive());
    EXPECT_EQ(Ticks(1), 1);
    EXPECT_EQ(rm->frameTimes.back(), float(kTick));
    EXPECT_EQ(rm->frameTimes.size(), 4u);

    // A new interval while stopped is only stored; while running it applies at once.
    view->StopAnimation();
    view->SetAnimationInterval(2 * kTick);
    EXPECT_FALSE(view->IsAnimating());
    view->StartAnimation();
    EXPECT_EQ(Ticks(4), 2);
}

TEST_F(GLViewTest, TerminateRunsReleaseThenShutsTheServiceDownAndStopsFrames)
{
    WriteGame(R"(
function init() end
function update() if Scorely then Scorely:Init("key", "secret", "Player") end end
function release() Mox:Print("release") end
)");
    Launch();
    Ticks(1);
    ASSERT_TRUE(social->IsStarted());
    log.clear();
    app->WillTerminate();
    // The script's release ran while the service was still running.
    EXPECT_EQ(log, (std::vector<std::string>{"Release started", "script release"}));
    EXPECT_FALSE(social->IsStarted());
    EXPECT_EQ(view->scy, nullptr);

    log.clear();
    app->DidBecomeActive();
    EXPECT_FALSE(view->IsAnimating());
    EXPECT_EQ(Ticks(5), 0);
    view->DrawView();
    EXPECT_TRUE(log.empty());
}

// A C++ allocation that fails in the engine's frame ends the game as a script error does:
// one line, the script's release run (its save kept), and no frame after; the host then ends
// the run with a failure status. In the start-up frame alike, once init has run.
TEST_F(GLViewTest, RunningOutOfMemoryInAFrameEndsTheGameAfterItsRelease)
{
    WriteGame(kPrintingGame);
    Launch();
    EXPECT_EQ(Ticks(1), 1);
    EXPECT_FALSE(view->Failed());
    log.clear();
    rm->failInFrame = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Ticks(1), 1);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("mox: out of memory in a frame; the game ends"), std::string::npos)
        << errors;
    EXPECT_TRUE(view->Failed());
    EXPECT_TRUE(view->IsTerminated());
    EXPECT_EQ(log, (std::vector<std::string>{"Render", "script update userdata", "Release",
                                             "script release"}));
    log.clear();
    EXPECT_EQ(Ticks(3), 0);
    app->WillTerminate();
    EXPECT_TRUE(log.empty()) << "release ran twice";
}

TEST_F(GLViewTest, RunningOutOfMemoryInTheStartUpFrameFailsTheStartUp)
{
    WriteGame(kPrintingGame);
    failInFirstFrame = true;
    testing::internal::CaptureStderr();
    Launch();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("mox: out of memory in a frame; the game ends"), std::string::npos)
        << errors;
    EXPECT_TRUE(view->Failed());
    EXPECT_FALSE(created);
    const auto release = std::find(log.begin(), log.end(), "Release");
    ASSERT_NE(release, log.end());
    EXPECT_EQ(*std::next(release), "script release");
    EXPECT_EQ(view->scy, nullptr) << "the social binding made for a game that has ended";
}

// A score that waited for another player's save is saved between frames, once that player is
// through, while the game plays on.
TEST_F(GLViewTest, AScoreThatWaitedForAnotherPlayerIsSavedBetweenFrames)
{
    WriteGame(kPrintingGame);
    Launch();
    social->Start("key", "secret", "Player", SocialSettings(), nullptr);
    SocialStore other(documents.Path());
    other.AddScore("other", 2);
    other.SetInsideSave([this] { social->SubmitScore(5, "laps", {}, {}); });
    ASSERT_TRUE(other.Save());
    ASSERT_TRUE(social->HasPendingSave());
    EXPECT_EQ(Ticks(1), 1);
    EXPECT_FALSE(social->HasPendingSave());
    SocialStore stored(documents.Path());
    stored.Load();
    EXPECT_EQ(stored.BestScore("laps", true), 5);
    EXPECT_EQ(stored.BestScore("other", true), 2);
}

// What the script printed is written out after each frame, one line per text, and the
// engine's buffer is emptied, so a game that prints every frame holds nothing.
TEST_F(GLViewTest, ScriptOutputIsWrittenAfterEachFrameAndEmptied)
{
    WriteGame("function init() end function update() end function release() end");
    Launch();
    for (const std::vector<std::string>& texts :
         {std::vector<std::string>{"one"}, {"two", "three"}, {}})
    {
        // Straight into the engine's buffer: the recording engine logs Mox:Print instead.
        for (const std::string& text : texts)
            rm->IRenderManager::PrintToLuaOut(CString(text.c_str()));
        testing::internal::CaptureStdout();
        EXPECT_EQ(Ticks(1), 1);
        std::string expected;
        for (const std::string& text : texts)
            expected += text + "\n";
        EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
        EXPECT_EQ(rm->GetLuaOut().Length(), 0u);
    }
}

// A finaliser the script leaves behind, calling into the engine and the social
// binding, and leaving a file behind as its witness.
std::string FinalisingGame(const std::string& witness)
{
    return R"(
function init() end
function update() if Scorely then Scorely:Init("key", "secret", "Player") end end
function release() end
keeper = newproxy(true)
getmetatable(keeper).__gc = function()
    Mox:EnableFog()
    Mox:SetFogColor(1, 0, 0, 1)
    Mox:LoadScene("none")
    Mox:ImportScript("game")
    Mox:AddSoundResource("none")
    if Scorely then Scorely:SetHighscore(5, "board") end
    Mox:Print("finalised")
    local witness = io.open(")" +
           witness + R"(", "w")
    witness:write("ran")
    witness:close()
end
)";
}

// Finalisers run when the state closes; the host closes it at terminate, after the
// script's release and while the engine and the social binding still stand.
TEST_F(GLViewTest, FinalisersRunAtTerminateWhileEverythingTheyCallStands)
{
    const std::string witness = documents.File("witness.txt");
    WriteGame(FinalisingGame(witness));
    Launch();
    Ticks(1);
    ASSERT_NE(view->scy, nullptr);
    log.clear();
    testing::internal::CaptureStdout();
    app->WillTerminate();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, (std::vector<std::string>{"Release started", "script finalised"}));
    EXPECT_FALSE(social->IsStarted());
    std::ifstream written(witness);
    std::string text;
    written >> text;
    EXPECT_EQ(text, "ran");
    view.reset();
}

// Without a terminate, the engine closes the state before any of its parts go.
TEST_F(GLViewTest, FinalisersRunWhenTheEngineGoesWithoutATerminate)
{
    const std::string witness = documents.File("witness.txt");
    WriteGame(FinalisingGame(witness));
    Launch();
    Ticks(1);
    ASSERT_NE(view->scy, nullptr);
    app.reset();
    testing::internal::CaptureStdout();
    view.reset();
    testing::internal::GetCapturedStdout();
    std::ifstream written(witness);
    std::string text;
    written >> text;
    EXPECT_EQ(text, "ran");
}

TEST_F(GLViewTest, TheDashboardPausesTheGameWhileItShows)
{
    WriteGame(R"(
function init() end
function update() if Scorely and not started then Scorely:Init("k", "s", "P") started = true end end
function release() end
)");
    Launch();
    Ticks(1);
    ASSERT_TRUE(social->IsStarted());
    social->OpenDashboard();
    EXPECT_FALSE(view->IsAnimating());
    EXPECT_EQ(Ticks(10), 0);
    social->CloseDashboard();
    EXPECT_TRUE(view->IsAnimating());
    rm->frameTimes.clear();
    EXPECT_EQ(Ticks(1), 1);
    EXPECT_EQ(rm->frameTimes, std::vector<float>{float(kTick)});
}

// The dashboard, the focus and a minimised window each hold the game on their own: in
// whatever order they come and go, frames run only once every one of them has ended.
TEST_F(GLViewTest, EachPauseHoldsTheGameUntilItEnds)
{
    WriteGame(R"(
function init() end
function update() if Scorely and not started then Scorely:Init("k", "s", "P") started = true end end
function release() end
)");
    Launch();
    Ticks(1);
    ASSERT_TRUE(social->IsStarted());
    struct Step
    {
        const char* event;
        int frames; // drawn in the three ticks after it
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"the focus leaves and comes back under the dashboard",
         {{"dashboard open", 0}, {"resign", 0}, {"activate", 0}, {"dashboard close", 3}}},
        {"the dashboard opens and closes without the focus",
         {{"resign", 0}, {"dashboard open", 0}, {"dashboard close", 0}, {"activate", 3}}},
        {"the dashboard outlasts the focus's absence",
         {{"resign", 0}, {"dashboard open", 0}, {"activate", 0}, {"dashboard close", 3}}},
        {"minimised under the dashboard",
         {{"dashboard open", 0}, {"minimise", 0}, {"dashboard close", 0}, {"restore", 3}}},
        {"minimised without the focus",
         {{"minimise", 0}, {"resign", 0}, {"restore", 0}, {"activate", 3}}},
        {"all three, ended in the order they came",
         {{"dashboard open", 0},
          {"resign", 0},
          {"minimise", 0},
          {"dashboard close", 0},
          {"activate", 0},
          {"restore", 3}}},
        {"becoming active while running restarts the timer", {{"activate", 3}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const Step& step : c.steps)
        {
            SCOPED_TRACE(step.event);
            const std::string event = step.event;
            if (event == "dashboard open")
                social->OpenDashboard();
            else if (event == "dashboard close")
                social->CloseDashboard();
            else if (event == "resign")
                app->WillResignActive();
            else if (event == "activate")
                app->DidBecomeActive();
            else if (event == "minimise")
                view->BeginPause(PauseReason::Minimised);
            else if (event == "restore")
                view->EndPause(PauseReason::Minimised);
            EXPECT_EQ(view->IsAnimating(), step.frames > 0);
            rm->frameTimes.clear();
            EXPECT_EQ(Ticks(3), step.frames);
            // A pause never enters a frame, however many ended before it ran.
            if (!rm->frameTimes.empty())
            {
                EXPECT_EQ(rm->frameTimes.front(), float(kTick));
            }
        }
    }
    // A start asked for while the game is held is no start.
    app->WillResignActive();
    view->StartAnimation();
    EXPECT_FALSE(view->IsAnimating());
    EXPECT_EQ(Ticks(3), 0);
}

TEST_F(GLViewTest, TiltTurnsTheDashboardAndTouchesFollowTheOrientation)
{
    WriteGame(kPrintingGame);
    Launch();
    // The binding starts at 3: the other landscape changes nothing, this one turns it to 4.
    view->OnAccelerometer(-0.9, 0.2, 0);
    EXPECT_EQ(social->GetDashboardOrientation(), 1);
    EXPECT_EQ(view->statusBarOrientation, 0);
    view->OnAccelerometer(0.9, 0.2, -0.1);
    EXPECT_EQ(social->GetDashboardOrientation(), 4);
    // The status bar turns with it, though no orientation is allowed to the engine.
    EXPECT_EQ(view->statusBarOrientation, 4);
    EXPECT_EQ(rm->GetDeviceOrientation(), kOrientationLandscape);

    // Every touch message reaches the engine, in the orientation's screen space; a lift of
    // the last finger with no point.
    log.clear();
    Touch touch = {100, 30, TouchPhase::Began};
    view->OnTouches(TouchMessage::Down, &touch, 1);
    ASSERT_EQ(view->Touches().touchCount, 2u);
    EXPECT_EQ(view->Touches().touchPos[0], 450.0f);
    EXPECT_EQ(view->Touches().touchPos[1], 100.0f);
    touch = {110, 30, TouchPhase::Moved};
    view->OnTouches(TouchMessage::Move, &touch, 1);
    touch.phase = TouchPhase::Ended;
    view->OnTouches(TouchMessage::Up, &touch, 1);
    const std::vector<std::string> expected = {"OnTouchDown 450 100", "OnTouchMove 450 110",
                                               "OnTouchUp"};
    EXPECT_EQ(log, expected);
}

} // namespace
} // namespace Mox
