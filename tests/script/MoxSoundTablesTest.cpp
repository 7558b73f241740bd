#include "script/MoxSoundTables.h"
#include "EngineObjectsFixture.h"
#include "ScriptStateFixture.h"
#include "physics/IPhysicsShape.h"
#include "physics/PhysicsWorld.h"
#include "scene/Group.h"
#include "sound/SoundQueue.h"
#include "sound/SoundSource.h"

#include <AL/al.h>
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

namespace Mox {
namespace {

using TestSupport::ExpectResult;

// The clips "tone", "a" and "b" loaded by the script, in that order, over the real sound
// manager on its loopback output.
class MoxSoundTablesTest : public TestSupport::EngineObjectsFixture
{
protected:
    void SetUp() override
    {
        EngineObjectsFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(Run("Mox:AddSoundResource('tone')\n"
                      "Mox:AddSoundResource('a')\n"
                      "Mox:AddSoundResource('b')\n"),
                  "");
        ASSERT_EQ(soundManager->buffers.length, 3u);
    }

    static int SourceInt(uint32_t source, ALenum what)
    {
        ALint value = -1;
        alGetSourcei(source, what, &value);
        return value;
    }

    // The clip at the head of a queue's source, taken off it: OpenAL names the buffers of
    // a queue only as they are unqueued, which a stopped source that does not loop allows.
    static uint32_t TakeQueuedClip(uint32_t source)
    {
        alSourceStop(source);
        alSourcei(source, AL_LOOPING, AL_FALSE);
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        return buffer;
    }
};

TEST_F(MoxSoundTablesTest, EachTableHasItsMethodsAndNoMetamethods)
{
    struct Case
    {
        const char* table;
        std::vector<std::string> methods;
    };
    const Case cases[] = {
        {"Sound",
         {"AttachToGameObject", "IsPlaying", "Play", "SetCullDistance", "SetGain", "SetPitch",
          "SetPosition", "SetReferenceDistance", "SetRollOffFactor", "Stop"}},
        {"SoundQueue", {"FadeIn", "FadeOut", "IsPlaying", "Play", "SetGain", "Stop"}},
        {"LuaMaterial", {"SetTextureMatrix"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(TestSupport::GlobalTableNames(L, c.table), c.methods);
        // Nothing but the method lookup and the lock on the metatable.
        ASSERT_EQ(Run(std::string("local names = {}\n"
                                  "for name in pairs(debug.getregistry()['") +
                      c.table +
                      "']) do names[#names + 1] = name end\n"
                      "table.sort(names)\n"
                      "result = table.concat(names, ',')"),
                  "");
        EXPECT_EQ(TestSupport::LuaGlobalText(L, "result"), "__index,__metatable");
    }
    // Two handles on one source are different values.
    EXPECT_EQ(Evaluate("Mox:CreateSound('tone') == Mox:CreateSound('tone')"), "false");
}

TEST_F(MoxSoundTablesTest, SoundPlayLoopsOnlyWithExactlyOneNonZeroNumber)
{
    struct Case
    {
        const char* arguments;
        bool loops;
    };
    const Case cases[] = {
        {"", false},     {"1", true},       {"0", false},
        {"-3", true},    {"2.5", true},     {"1, 'anything'", false},
        {"1, 1", false}, {"1, nil", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        ASSERT_EQ(
            Run("sound = Mox:CreateSound('tone') sound:Play(" + std::string(c.arguments) + ")"),
            "");
        auto* source = static_cast<SoundSource*>(HandleObject<ISoundSource>("sound"));
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(SourceInt(source->sourceId, AL_LOOPING), c.loops ? AL_TRUE : AL_FALSE);
        EXPECT_EQ(Evaluate("sound:IsPlaying()"), "true");
        // Well past the clip's 0.2 s: only a looping sound still plays.
        PlaySound(0.6f);
        EXPECT_EQ(Evaluate("sound:IsPlaying()"), c.loops ? "true" : "false");
        ASSERT_EQ(Run("sound:Stop()"), "");
        EXPECT_EQ(Evaluate("sound:IsPlaying()"), "false");
    }
    ExpectResult(Evaluate("Mox:CreateSound('tone'):Play(true)"),
                 "error: bad argument #1 to 'Play' (number expected, got boolean)");
}

TEST_F(MoxSoundTablesTest, SoundSettersReachTheSource)
{
    ASSERT_EQ(Run("sound = Mox:CreateSound('tone')\n"
                  "sound:SetPosition(1, 2, 3)\n"
                  "sound:SetReferenceDistance(4)\n"
                  "sound:SetRollOffFactor(0.5)\n"
                  "sound:SetPitch(1.5)\n"
                  "sound:SetGain(0.25)\n"
                  "sound:SetCullDistance(0)\n"),
              "");
    auto* source = static_cast<SoundSource*>(HandleObject<ISoundSource>("sound"));
    ASSERT_NE(source, nullptr);
    ALfloat position[3] = {0, 0, 0};
    alGetSourcefv(source->sourceId, AL_POSITION, position);
    EXPECT_EQ(position[0], 1.0f);
    EXPECT_EQ(position[1], 2.0f);
    EXPECT_EQ(position[2], 3.0f);
    ALfloat value = 0;
    alGetSourcef(source->sourceId, AL_REFERENCE_DISTANCE, &value);
    EXPECT_EQ(value, 4.0f);
    alGetSourcef(source->sourceId, AL_ROLLOFF_FACTOR, &value);
    EXPECT_EQ(value, 0.5f);
    alGetSourcef(source->sourceId, AL_PITCH, &value);
    EXPECT_EQ(value, 1.5f);
    EXPECT_EQ(source->gain, 0.25f);
    EXPECT_EQ(source->cullingDistance, 0.0f);

    struct Case
    {
        const char* snippet;
        const char* error;
    };
    const Case errors[] = {
        {"sound:SetPosition(1, 2)",
         "bad argument #3 to 'SetPosition' (number expected, got no value)"},
        {"sound:SetGain('loud')", "(number expected, got string)"},
        {"sound.Play(Mox:CreateSoundQueue('a'))", "(Sound expected, got userdata)"},
        {"sound:AttachToGameObject(sound)", "(GameObject expected, got userdata)"},
        {"sound:AttachToGameObject()", "(GameObject expected, got no value)"},
        {"Mox:CreateSound()", "(string expected, got no value)"},
        {"Mox:CreateSoundQueue('a', {})", "bad argument #2 to 'CreateSoundQueue' (string expected"},
    };
    for (const Case& c : errors)
    {
        SCOPED_TRACE(c.snippet);
        ExpectResult("error: " + Run(c.snippet), std::string("error: ") + c.error);
    }
    EXPECT_EQ(source->gain, 0.25f);
}

TEST_F(MoxSoundTablesTest, QueuePlayTakesClipNumbersFromOneAndLoopsUnlessOneValueSaysNo)
{
    struct Case
    {
        const char* arguments;
        int clip; // index into the manager's buffers; -1: nothing queued
        bool loops;
    };
    const Case cases[] = {
        {"1", 1, true},   {"1, false", 1, false},   {"1, nil", 1, false},     {"1, 0", 1, true},
        {"2", 2, true},   {"2, false, 5", 2, true}, {"2.9, false", 2, false}, {"0", -1, true},
        {"-1", -1, true}, {"3", -1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        ASSERT_EQ(Run("queue = Mox:CreateSoundQueue('a', 'b') queue:Play(" +
                      std::string(c.arguments) + ")"),
                  "");
        auto* queue = static_cast<SoundQueue*>(HandleObject<ISoundQueue>("queue"));
        ASSERT_NE(queue, nullptr);
        if (c.clip < 0)
        {
            EXPECT_EQ(SourceInt(queue->sourceId, AL_BUFFERS_QUEUED), 0);
            EXPECT_EQ(Evaluate("queue:IsPlaying()"), "false");
            continue;
        }
        EXPECT_EQ(SourceInt(queue->sourceId, AL_BUFFERS_QUEUED), 1);
        EXPECT_EQ((queue->flags & SoundQueue::kLoopLastFlag) != 0, c.loops);
        EXPECT_EQ(Evaluate("queue:IsPlaying()"), "true");
        EXPECT_EQ(TakeQueuedClip(queue->sourceId), soundManager->buffers.data[c.clip]);
        ASSERT_EQ(Run("queue:Stop()"), "");
        EXPECT_EQ(Evaluate("queue:IsPlaying()"), "false");
    }
    ExpectResult(Evaluate("queue:Play(true)"), "error: (number expected, got boolean)");
    ExpectResult(Evaluate("queue:FadeIn()"), "error: (number expected, got no value)");
}

TEST_F(MoxSoundTablesTest, QueueFadesAndGainReachTheQueue)
{
    ASSERT_EQ(Run("queue = Mox:CreateSoundQueue('a', 'missing', 'b')\n"
                  "queue:SetGain(0.5)\n"
                  "queue:Play(2)\n"
                  "queue:FadeOut(0.1)\n"),
              "");
    auto* queue = static_cast<SoundQueue*>(HandleObject<ISoundQueue>("queue"));
    ASSERT_NE(queue, nullptr);
    // Unknown names are left out of the list.
    ASSERT_EQ(queue->buffers.length, 2u);
    EXPECT_EQ(queue->buffers.data[0], soundManager->buffers.data[1]);
    EXPECT_EQ(queue->buffers.data[1], soundManager->buffers.data[2]);
    EXPECT_EQ(queue->gain, 0.5f);
    EXPECT_NE(queue->flags & SoundQueue::kFadingOutFlag, 0);
    // A finished fade-out stops the queue.
    PlaySound(0.2f);
    EXPECT_EQ(Evaluate("queue:IsPlaying()"), "false");
    ASSERT_EQ(Run("queue:Play(1) queue:FadeIn(0.5)"), "");
    EXPECT_NE(queue->flags & SoundQueue::kFadingInFlag, 0);
    // An empty list is a queue all the same.
    EXPECT_EQ(Evaluate("getmetatable(Mox:CreateSoundQueue()) == SoundQueue"), "true");
}

TEST_F(MoxSoundTablesTest, AttachToGameObjectFollowsTheNode)
{
    ASSERT_EQ(Run("Mox:LoadScene('level')\n"
                  "quad = Mox:GetGameObject('quad node')\n"
                  "sound = Mox:CreateSound('tone')\n"
                  "sound:AttachToGameObject(quad)\n"
                  "sound:Play(1)\n"
                  "quad:SetLocal(Matrix.New(1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7))\n"),
              "");
    auto* source = static_cast<SoundSource*>(HandleObject<ISoundSource>("sound"));
    ASSERT_NE(source, nullptr);
    Group* node = manager->GetGroup(CString("quad node"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(source->GetAttachedGroup(), node);
    manager->GetRoot()->Update(false);
    PlaySound(kFrameSeconds);
    ALfloat position[3] = {0, 0, 0};
    alGetSourcefv(source->sourceId, AL_POSITION, position);
    EXPECT_EQ(position[0], 5.0f);
    EXPECT_EQ(position[1], 6.0f);
    EXPECT_EQ(position[2], 7.0f);
    // A game object that is a body without a node has nothing to follow: the sound stops
    // following the quad and keeps its place.
    PhysicsBoxShape shape(1, 1, 1);
    const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    ASSERT_NE(manager->GetPhysicsWorld()->CreateRigidBody(false, false, 0, 0.5f, 0, 0, 0, nullptr,
                                                          &shape, at, CString("ghost")),
              nullptr);
    ASSERT_EQ(Run("sound:AttachToGameObject(Mox:GetGameObject('ghost'))"), "");
    EXPECT_EQ(source->GetAttachedGroup(), nullptr);
    PlaySound(kFrameSeconds);
    alGetSourcefv(source->sourceId, AL_POSITION, position);
    EXPECT_EQ(position[0], 5.0f);
    // The scene's release stops the following; the handle of the released object is refused.
    ASSERT_EQ(Run("Mox:ReleaseScene()"), "");
    EXPECT_EQ(source->GetAttachedGroup(), nullptr);
    ExpectResult(Evaluate("sound:AttachToGameObject(quad)"), "error: was released with its scene");
}

// A chime played as its scene arrives, in the same script call as the load's last step:
// no update has placed the scene's nodes yet, and the sound must open from its node all
// the same, not from where its source stood before (the mixer does not wait for the frame).
TEST_F(MoxSoundTablesTest, ASoundPlayedAsItsSceneArrivesOpensAtItsNode)
{
    PlaySound(kFrameSeconds); // the listener at the origin, as before any scene
    ASSERT_EQ(Run("sound = Mox:CreateSound('tone')\n"
                  "Mox:StartLoadScene('level')\n"
                  "repeat until Mox:ContinueLoadScene() == 100\n"
                  "Mox:GetCurrentCamera():SetLocal(Matrix.New(1,0,0, 0,1,0, 0,0,1, 0,0,6))\n"
                  "sound:AttachToGameObject(Mox:GetGameObject('quad node'))\n"
                  "sound:Play()\n"),
              "");
    auto* source = static_cast<SoundSource*>(HandleObject<ISoundSource>("sound"));
    ASSERT_NE(source, nullptr);
    std::vector<float> place(3, 1.0f);
    alGetSourcefv(source->sourceId, AL_POSITION, place.data());
    EXPECT_EQ(place, (std::vector<float>{0, 0, -2}));
    alGetListenerfv(AL_POSITION, place.data());
    EXPECT_EQ(place, (std::vector<float>{0, 0, 6}));
}

// The frame in which a step load reaches 100 began without a scene: its sound update comes
// after the script, before any update of the new scene's world matrices. The sound played
// in it keeps its node's place and the camera's listener through that update, for the
// rest of the frame.
TEST_F(MoxSoundTablesTest, ASoundPlayedAsItsSceneArrivesKeepsItsPlaceThroughThatFrame)
{
    PlaySound(kFrameSeconds); // the listener at the origin, as before any scene
    ASSERT_EQ(
        Run("sound = Mox:CreateSound('tone')\n"
            "Mox:StartLoadScene('level')\n"
            "function update()\n"
            "    if not played and Mox:ContinueLoadScene() == 100 then\n"
            "        Mox:GetCurrentCamera():SetLocal(Matrix.New(1,0,0, 0,1,0, 0,0,1, 0,0,6))\n"
            "        sound:AttachToGameObject(Mox:GetGameObject('quad node'))\n"
            "        sound:Play(1)\n"
            "        played = true\n"
            "    end\n"
            "end\n"),
        "");
    auto* source = static_cast<SoundSource*>(HandleObject<ISoundSource>("sound"));
    ASSERT_NE(source, nullptr);
    for (int frame = 0; frame < 10 && Evaluate("played") != "true"; ++frame)
    {
        ASSERT_EQ(manager->GetRoot(), nullptr) << "a frame that begins without a scene";
        manager->Render(kFrameSeconds);
    }
    ASSERT_EQ(Evaluate("played"), "true");
    std::vector<float> place(3, 1.0f);
    alGetSourcefv(source->sourceId, AL_POSITION, place.data());
    EXPECT_EQ(place, (std::vector<float>{0, 0, -2}));
    alGetListenerfv(AL_POSITION, place.data());
    EXPECT_EQ(place, (std::vector<float>{0, 0, 6}));
}

TEST_F(MoxSoundTablesTest, HandlesOfAReleasedSoundManagerRaiseInsteadOfReachingFreedSources)
{
    ASSERT_EQ(Run("sound = Mox:CreateSound('tone')\n"
                  "queue = Mox:CreateSoundQueue('a')\n"),
              "");
    soundManager->Release();
    ASSERT_EQ(soundManager->sources.length, 0u);
    const char* const snippets[] = {
        "sound:Play()",  "sound:IsPlaying()", "sound:SetGain(1)",
        "queue:Play(1)", "queue:IsPlaying()", "queue:FadeOut(1)",
    };
    for (const char* snippet : snippets)
    {
        SCOPED_TRACE(snippet);
        const std::string error = Run(snippet);
        EXPECT_NE(error.find("was released with its sound manager"), std::string::npos) << error;
    }
    ExpectResult(Evaluate("sound.Play(nil)"), "error: (Sound expected, got nil)");
    // Sources made afterwards are the manager's new ones and work.
    ASSERT_TRUE(soundManager->InitializeLoopback(kSampleRate));
    EXPECT_EQ(Evaluate("Mox:CreateSound('tone'):IsPlaying()"), "false");
}

TEST(MoxSoundTablesWithoutManager, FactoriesPushNil)
{
    TestSupport::ScriptCallRenderManager manager;
    manager.GetMoxLua()->LoadLibs();
    lua_State* L = manager.GetMoxLua()->GetLuaState();
    ASSERT_EQ(TestSupport::RunLua(L, "result = tostring(Mox:CreateSound('tone')) .. ',' .. "
                                     "tostring(Mox:CreateSoundQueue('a', 'b'))"),
              "");
    EXPECT_EQ(TestSupport::LuaGlobalText(L, "result"), "nil,nil");
}

} // namespace
} // namespace Mox
