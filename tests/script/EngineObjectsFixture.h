#pragma once
#include "app/headless/HeadlessGLContext.h"
#include "render/gl/GLRenderManager.h"
#include "scenefile/Y3DRecordKinds.h"
#include "script/MoxLua.h"
#include "sound/OpenALSoundManager.h"
#include "support/CafWriter.h"
#include "support/GLFrameFixture.h"
#include "support/LuaSnippets.h"
#include "support/MediaFolderFixture.h"
#include "support/QuadLevel.h"
#include "support/TestPng.h"
#include "y3dwrite/Y3DResourceWriter.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdlib>
#include <memory>
#include <string>

namespace Mox::TestSupport {

// The engine objects scripts reach through their handles, all real: a GL render manager
// in a headless context with its GUI cache and scene loader over a media folder, and an
// OpenAL sound manager on a loopback output. The folder holds the images "100x50.png"
// (white) and "down.png" (red, 100 x 50), the font "font" (line height 20, every printable
// letter a 10 x 14 white block advancing 10), the clips "tone" (0.2 s), "a" and "b"
// (0.1 s each), and the scene "level" of MakeQuadLevel with the material "white material".
// A fresh script state is ready in L.
class EngineObjectsFixture : public MediaFolder
{
protected:
    static constexpr int kSampleRate = 16000;
    static constexpr float kFrameSeconds = 0.02f;

    void SetUp() override
    {
        MediaFolder::SetUp();
        setenv("ALSOFT_DRIVERS", "null", 1);
        gl = HeadlessGLContext::Create(320, 480);
        ASSERT_NE(gl, nullptr);
        SetUpGLFrames(320, 480);
        ASSERT_TRUE(MoxTest::WriteSolidPng(Dir() + "/100x50.png", 100, 50, 0xFFFFFFFFu));
        ASSERT_TRUE(MoxTest::WriteSolidPng(Dir() + "/down.png", 100, 50, 0xFF0000FFu));
        WriteClip("tone", 0.2, 440);
        WriteClip("a", 0.1, 440);
        WriteClip("b", 0.1, 880);

        std::string error;
        Y3DFileSpec level;
        ASSERT_TRUE(MakeQuadLevel("white", 0xFFFFFFFFu, level, error)) << error;
        Y3DFontSpec font;
        font.lineHeight = 20;
        for (uint16_t code = 32; code < 127; ++code)
            font.glyphs.push_back(Y3DSolidGlyph(code, 10, 14, 10, 0, 0, 0xFFFFFFFFu));
        level.records.push_back({kY3DFont, "font", Y3DEncodeFont(font)});
        WriteScene(level);

        manager = std::make_unique<GLRenderManager>();
        testing::internal::CaptureStdout();
        manager->SetMediaPath(CString(Dir().c_str()), false);
        testing::internal::GetCapturedStdout();
        auto sound = std::make_unique<OpenALSoundManager>(CString(Dir().c_str()));
        ASSERT_TRUE(sound->InitializeLoopback(kSampleRate));
        soundManager = sound.get();
        manager->SetSoundManager(sound.release());
        manager->GetMoxLua()->LoadLibs();
        L = manager->GetMoxLua()->GetLuaState();
        ASSERT_NE(L, nullptr);
    }

    void TearDown() override
    {
        manager.reset();
        gl.reset();
    }

    std::string Run(const std::string& code) { return RunLua(L, code); }

    std::string Evaluate(const std::string& expression) { return EvaluateLua(L, expression); }

    // The object a handle in the global `name` holds; handles keep it first in their block.
    template <typename Object> Object* HandleObject(const char* name)
    {
        lua_getglobal(L, name);
        void* block = lua_touserdata(L, -1);
        lua_pop(L, 1);
        return block ? static_cast<Object*>(*static_cast<void**>(block)) : nullptr;
    }

    // Engine frames of the sound manager with the listener at the origin, each mixed.
    void PlaySound(float seconds)
    {
        static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const int frames = int(seconds / kFrameSeconds + 0.5f);
        std::vector<int16_t> mixed(size_t(kSampleRate * kFrameSeconds) * 2);
        for (int frame = 0; frame < frames; ++frame)
        {
            soundManager->Update(kIdentity, kFrameSeconds);
            ASSERT_TRUE(soundManager->RenderSamples(mixed.data(), int(mixed.size() / 2)));
        }
    }

    std::unique_ptr<HeadlessGLContext> gl;
    std::unique_ptr<GLRenderManager> manager;
    OpenALSoundManager* soundManager = nullptr; // owned by the render manager
    lua_State* L = nullptr;

private:
    void WriteClip(const std::string& name, double seconds, double frequency)
    {
        const int frames = int(seconds * kSampleRate);
        ASSERT_TRUE(WriteCafClip(Dir() + "/" + name + ".caf", "pcm_s16le", kSampleRate, 1,
                                 MakeTone(kSampleRate, frames, frequency, {8000})));
    }
};

} // namespace Mox::TestSupport
