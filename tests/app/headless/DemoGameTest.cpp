// The bundled demo as the host runs it, with its sound mixed through OpenAL Soft's
// loopback output so a test can listen to it.
#include "script/MoxLua.h"
#include "sound/OpenALSoundManager.h"
#include "support/GLFrameFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace Mox {
namespace {

class DemoGameTest : public GLFrameFixture
{
protected:
    static constexpr int kRate = 16000;
    static constexpr int kFramesPerUpdate = kRate / 60 + 1;

    void SetUp() override
    {
        GLFrameFixture::SetUp();
        if (HasFatalFailure())
            return;
        setenv("ALSOFT_DRIVERS", "null", 1);
        ASSERT_FALSE(documents.Path().empty());
        renderManager->SetMediaPath(CString(MOX_DEMO), true);
        renderManager->SetDocumentsPath(CString(documents.Path().c_str()));
        auto sound = std::make_unique<OpenALSoundManager>(CString(MOX_DEMO));
        ASSERT_TRUE(sound->InitializeLoopback(kRate));
        mixer = sound.get();
        renderManager->SetSoundManager(sound.release());
        ASSERT_EQ(renderManager->LoadLuaScript("game"), 0);
        renderManager->GetMoxLua()->Initialize();
    }

    // Draws one frame of `seconds` and mixes a sixtieth of a second; answers the loudest
    // sample.
    int Frame(float seconds = 1.0f / 60.0f)
    {
        gl->BindFramebuffer();
        ClearForFrame();
        renderManager->Render(seconds);
        std::vector<int16_t> samples(kFramesPerUpdate * 2);
        EXPECT_TRUE(mixer->RenderSamples(samples.data(), kFramesPerUpdate));
        int loudest = 0;
        for (int16_t sample : samples)
            loudest = std::max(loudest, std::abs(int(sample)));
        return loudest;
    }

    TempFolder documents{"demo"};
    OpenALSoundManager* mixer = nullptr; // owned by the render manager
};

// Loading takes a frame a node; the crates that start on the ground rest quietly, and
// the two dropped from the air knock when they land.
TEST_F(DemoGameTest, CratesKnockWhenTheyLandNotWhileTheyRest)
{
    std::string heard;
    for (int tenth = 0; tenth < 30; ++tenth)
    {
        int loudest = 0;
        for (int frame = 0; frame < 6; ++frame)
            loudest = std::max(loudest, Frame());
        heard += loudest > 200 ? 'k' : '-';
    }
    // Nothing before crate 8 lands, a second or so after the level is loaded.
    EXPECT_EQ(heard.substr(0, 4), "----") << heard;
    EXPECT_NE(heard.find('k'), std::string::npos) << heard;
    renderManager->Release();
}

// A window's frames come a little shorter or longer than the physics step, so some run
// no step. Crate 9 lands on crate 1 once; dropped again by DROP after it has come to rest
// and fallen asleep, it falls and lands once more.
TEST_F(DemoGameTest, TheHighCrateLandsOncePerDropInWindowFrames)
{
    const auto landings = [](const std::string& printed) {
        size_t count = 0;
        for (size_t at = printed.find("crate 9 landed"); at != std::string::npos;
             at = printed.find("crate 9 landed", at + 1))
            ++count;
        return count;
    };
    const auto play = [&](int frames) {
        testing::internal::CaptureStdout();
        for (int frame = 0; frame < frames; ++frame)
            Frame(frame % 2 == 0 ? 0.0158f : 0.0178f);
        return testing::internal::GetCapturedStdout();
    };
    const std::string first = play(600);
    EXPECT_EQ(landings(first), 1u) << first;
    lua_State* L = renderManager->GetMoxLua()->GetLuaState();
    testing::internal::CaptureStdout();
    ASSERT_EQ(luaL_dostring(L, "DropPressed()"), 0);
    const std::string pressed = testing::internal::GetCapturedStdout();
    EXPECT_NE(pressed.find("crate 9 dropped again (1)"), std::string::npos) << pressed;
    const std::string second = play(240);
    EXPECT_EQ(landings(second), 1u) << second;
    renderManager->Release();
}

} // namespace
} // namespace Mox
