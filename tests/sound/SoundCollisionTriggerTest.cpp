#include "sound/SoundCollisionTrigger.h"
#include "SoundFixture.h"
#include "physics/IPhysicsShape.h"
#include "physics/PhysicsMotionState.h"
#include "physics/PhysicsWorld.h"
#include "scene/Group.h"
#include "script/MoxLua.h"
#include "sound/SoundSource.h"
#include "support/LuaSnippets.h"
#include "support/ScriptCallRenderManager.h"

#include <AL/al.h>
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

namespace Mox {
namespace {

// A column-major matrix that only translates.
std::vector<float> Translation(float x, float y, float z)
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

PhysicsMotionState* AddBox(PhysicsWorld& world, const char* name, float mass, float z,
                           Group* node = nullptr)
{
    PhysicsBoxShape shape(1, 1, 1);
    const std::vector<float> matrix = Translation(0, 0, z);
    return world.CreateRigidBody(false, true, mass, 0.5f, 0.0f, 0.0f, 0.0f, node, &shape,
                                 matrix.data(), CString(name));
}

// Collision sounds on a real Bullet world and a real OpenAL source mixed through the
// loopback output. Each physics update is followed by a tenth of a second of mixing, so
// Sounded() answers one letter per update: 'a' while the clash sounds, '-' in silence.
class SoundCollisionTriggerTest : public SoundFixture
{
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        StartLoopback();
        world.Initialize();
        body = AddBox(world, "crate", 1, 5);
        other = AddBox(world, "other", 1, 10);
        ASSERT_NE(body, nullptr);
        ASSERT_NE(other, nullptr);
    }

    // A clip of `seconds` of the 440 Hz tone, and a source for it. Named by its length:
    // the manager keeps the first clip loaded under a name.
    ISoundSource* Clash(double seconds)
    {
        const std::string name = "clash" + std::to_string(int(seconds * 1000));
        WriteTone(name, seconds, 440, {8000});
        EXPECT_TRUE(manager->LoadSound(name.c_str()));
        return manager->CreateSound(name.c_str());
    }

    // As the only impulse of an update: the update simulates no sub-step.
    static constexpr float kNoSubStep = -1.0f;

    // Drives the trigger through updates by hand, each one sub-step with the given
    // contacts of the watched body, and answers what was heard after each.
    std::string Drive(SoundCollisionTrigger& trigger,
                      const std::vector<std::vector<float>>& updates)
    {
        std::string heard;
        for (const std::vector<float>& impulses : updates)
        {
            trigger.PreProcess();
            if (impulses != std::vector<float>{kNoSubStep})
            {
                for (float impulse : impulses)
                    trigger.Process(other, body, impulse);
                trigger.EndSubStep();
            }
            trigger.Action();
            trigger.PostProcess();
            heard += Sounded(Run(0.1f));
        }
        return heard;
    }

    // One letter per tenth of a second of `mixed`; the first hundredth of each is left
    // out, where the mixer's short delay may still carry the previous window's end.
    static std::string Sounded(const std::vector<int16_t>& mixed)
    {
        std::string sounded;
        for (double start = 0; (start + 0.1) * kRate <= mixed.size() / 2 + 0.5; start += 0.1)
            sounded += Level(mixed, start + 0.01, start + 0.1) > kSilence ? 'a' : '-';
        return sounded;
    }

    PhysicsWorld world;
    PhysicsMotionState* body = nullptr;
    PhysicsMotionState* other = nullptr;
};

TEST_F(SoundCollisionTriggerTest, PlaysOnceAtTheStartOfEachRunOfHardContacts)
{
    struct Case
    {
        const char* what;
        double clipSeconds;
        std::vector<std::vector<float>> updates;
        const char* heard;
    };
    const Case cases[] = {
        {"exactly the threshold is not hard", 0.05, {{4000.0f}, {}, {}}, "---"},
        {"just above it is", 0.05, {{4000.5f}, {}, {}}, "a--"},
        {"soft contacts never", 0.05, {{10, 3999}, {0}, {}}, "---"},
        {"consecutive hard updates play once", 0.05, {{5000}, {5000}, {5000}, {5000}}, "a---"},
        {"again after an update without", 0.05, {{5000}, {}, {5000}, {5000}, {}}, "a-a--"},
        {"updates without a sub-step end no contact",
         0.05,
         {{5000}, {kNoSubStep}, {5000}, {kNoSubStep}, {5000}},
         "a----"},
        {"many manifolds in one update play once", 0.05, {{100, 5000, 9000, 20}}, "a"},
        // A long clip still plays at the third update: nothing starts over.
        {"nothing while playing", 0.35, {{5000}, {}, {5000}, {}, {}, {}}, "aaaa--"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SoundCollisionTrigger trigger(body, Clash(c.clipSeconds));
        EXPECT_EQ(Drive(trigger, c.updates), c.heard);
    }
}

TEST_F(SoundCollisionTriggerTest, OnlyTheWatchedBodyCounts)
{
    SoundCollisionTrigger trigger(body, Clash(0.05));
    trigger.PreProcess();
    trigger.Process(other, nullptr, 1e6f);
    trigger.Process(nullptr, nullptr, 1e6f);
    EXPECT_FALSE(trigger.HasContact());
    trigger.Process(nullptr, body, 4001);
    EXPECT_TRUE(trigger.HasContact());
    trigger.Action();
    trigger.PostProcess();
    // The contact is answered until the next update begins.
    EXPECT_TRUE(trigger.HasContact());
    EXPECT_EQ(Sounded(Run(0.1f)), "a");
    trigger.PreProcess();
    EXPECT_FALSE(trigger.HasContact());

    // Without a body, not even a static body's null motion state matches.
    SoundCollisionTrigger bodiless(nullptr, Clash(0.05));
    bodiless.PreProcess();
    bodiless.Process(nullptr, nullptr, 1e6f);
    EXPECT_FALSE(bodiless.HasContact());
}

TEST_F(SoundCollisionTriggerTest, ASoundPlayingFromElsewhereIsNotStartedOver)
{
    ISoundSource* sound = Clash(0.35);
    SoundCollisionTrigger trigger(body, sound);
    sound->Play(false);
    EXPECT_EQ(Sounded(Run(0.1f)), "a");
    // A restart here would sound on until 0.45 s.
    EXPECT_EQ(Drive(trigger, {{5000}, {}, {}, {}}), "aaa-");
}

TEST_F(SoundCollisionTriggerTest, WithoutASoundContactsAreStillRecorded)
{
    SoundCollisionTrigger trigger(body, nullptr);
    EXPECT_EQ(Drive(trigger, {{5000}}), "-");
    trigger.PreProcess();
    trigger.Process(body, other, 5000);
    EXPECT_TRUE(trigger.HasContact());
    trigger.Action();
}

TEST_F(SoundCollisionTriggerTest, TheSoundFollowsTheBodysNode)
{
    Group node;
    PhysicsMotionState* withNode = AddBox(world, "noded", 1, 20, &node);
    ISoundSource* sound = Clash(0.05);
    SoundCollisionTrigger trigger(withNode, sound);
    EXPECT_EQ(sound->GetAttachedGroup(), &node);
    // A body without a node leaves the source where it is.
    ISoundSource* loose = Clash(0.05);
    SoundCollisionTrigger nodeless(body, loose);
    EXPECT_EQ(loose->GetAttachedGroup(), nullptr);
}

// The world drives the trigger: a heavy crate resting on the ground presses on it
// harder than the threshold in every update, and its sound starts once.
TEST_F(SoundCollisionTriggerTest, ACrateRestingHardOnTheGroundPlaysOnce)
{
    AddBox(world, "ground", 0, -0.5f);
    // Resting contact takes mass times gravity times the step each sub-step, shared by
    // the four corners of the box: about 6100 a corner for 150 tonnes at 60 steps a second.
    PhysicsMotionState* heavy = AddBox(world, "heavy", 150000, 0.52f);
    SoundCollisionTrigger trigger(heavy, Clash(0.05));
    world.AddCollisionTrigger(&trigger);
    std::string heard;
    std::string contacts;
    for (int update = 0; update < 8; ++update)
    {
        world.Update(0.1f);
        contacts += trigger.HasContact() ? 'x' : '.';
        heard += Sounded(Run(0.1f));
    }
    EXPECT_EQ(contacts, "xxxxxxxx");
    EXPECT_EQ(heard, "a-------");
}

TEST_F(SoundCollisionTriggerTest, ACrateSoundsWhenItLandsHardNotWhileItRests)
{
    struct Case
    {
        float mass;
        int plays;
    };
    // Dropped from 3 m, a crate lands at about 7.7 m/s, its momentum shared by the four
    // corners: some 190 a corner for 100 kg, far below the threshold, and some 9600 for
    // five tonnes; resting, either presses far less.
    for (const Case& c : {Case{100, 0}, Case{5000, 1}})
    {
        SCOPED_TRACE(c.mass);
        PhysicsWorld drop;
        drop.Initialize();
        AddBox(drop, "ground", 0, -0.5f);
        PhysicsMotionState* crate = AddBox(drop, "crate", c.mass, 3.5f);
        SoundCollisionTrigger trigger(crate, Clash(0.05));
        drop.AddCollisionTrigger(&trigger);
        std::string heard;
        for (int update = 0; update < 20; ++update)
        {
            drop.Update(0.1f);
            heard += Sounded(Run(0.1f));
        }
        EXPECT_EQ(std::count(heard.begin(), heard.end(), 'a'), c.plays) << heard;
    }
}

// The engine row: a script adds a collision sound to a named body of the render
// manager's world.
class AddSoundCollisionTriggerTest : public SoundFixture
{
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        StartLoopback();
        WriteTone("clash", 0.05, 440, {8000});
        sound = manager.get();
        renderManager.SetSoundManager(manager.release());
        renderManager.AddSoundResource(CString("clash"));
        world = renderManager.GetPhysicsWorld();
        AddBox(*world, "crate", 1, 5);
        renderManager.GetMoxLua()->LoadLibs();
        L = renderManager.GetMoxLua()->GetLuaState();
        ASSERT_NE(L, nullptr);
    }
    void TearDown() override {}

    std::string Run(const std::string& code) { return TestSupport::RunLua(L, code); }

    TestSupport::ScriptCallRenderManager renderManager;
    OpenALSoundManager* sound = nullptr; // owned by the render manager
    PhysicsWorld* world = nullptr;
    lua_State* L = nullptr;
};

TEST_F(AddSoundCollisionTriggerTest, MakesASourceThatFadesAndATriggerOnTheBody)
{
    ASSERT_EQ(Run("result = Mox:AddSoundCollisionTrigger('crate', 'clash')"), "");
    EXPECT_EQ(TestSupport::LuaGlobalText(L, "result"), "nil");
    ASSERT_EQ(world->triggers.length, 1u);
    auto* trigger = dynamic_cast<SoundCollisionTrigger*>(world->triggers.data[0]);
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->motionState, world->GetMotionState(CString("crate")));
    ASSERT_EQ(sound->sources.length, 1u);
    auto* source = sound->sources.data[0];
    EXPECT_EQ(trigger->sound, source);
    float referenceDistance = 0;
    float rollOff = 0;
    alGetSourcef(source->GetSourceId(), AL_REFERENCE_DISTANCE, &referenceDistance);
    alGetSourcef(source->GetSourceId(), AL_ROLLOFF_FACTOR, &rollOff);
    EXPECT_EQ(referenceDistance, 80.0f);
    EXPECT_EQ(rollOff, 10.0f);
    // The culling distance stays the mono clip's default.
    EXPECT_EQ(source->cullingDistance, 80.0f);
}

// A level that makes its triggers and collision sounds each time it is loaded, loaded and
// released over and over: what it made goes with it, so nothing piles up, while a sound
// the script made for itself stays, and a stale trigger handle raises.
TEST_F(AddSoundCollisionTriggerTest, AReleasedLevelTakesItsTriggersAndCollisionSoundsAlong)
{
    ASSERT_TRUE(sound->LoadSound("clash"));
    ASSERT_EQ(Run("knock = Mox:CreateSound('clash')"), "");
    for (int load = 0; load < 300; ++load)
    {
        SCOPED_TRACE(load);
        world = renderManager.GetPhysicsWorld();
        AddBox(*world, "crate", 1, 0.9f);
        AddBox(*world, "ground", 0, 0);
        ASSERT_EQ(Run("landing = Mox:AddCollisionTrigger('crate', 'ground')\n"
                      "Mox:AddSoundCollisionTrigger('crate', 'clash')"),
                  "");
        ASSERT_EQ(sound->sources.length, 2u);
        world->Update(1.0f / 60.0f);
        renderManager.ReleaseScene();
        ASSERT_TRUE(renderManager.collisionTriggers.empty());
        ASSERT_EQ(sound->sources.length, 1u);
    }
    const std::string error = Run("landing:HasContact()");
    EXPECT_NE(error.find("CollisionTrigger was released with its scene"), std::string::npos)
        << error;
    EXPECT_EQ(Run("knock:Play()"), "");
    EXPECT_TRUE(sound->sources.data[0]->IsPlaying()) << "the script's own sound is the one left";
}

TEST_F(AddSoundCollisionTriggerTest, BadCallsRaiseAndAddNothing)
{
    struct Case
    {
        const char* snippet;
        const char* error;
    };
    const Case cases[] = {
        {"Mox:AddSoundCollisionTrigger('nobody', 'clash')", "]:1: MoxEngine"},
        {"Mox:AddSoundCollisionTrigger('', 'clash')", "]:1: MoxEngine"},
        {"Mox:AddSoundCollisionTrigger('crate')", "bad argument #2 to 'AddSoundCollisionTrigger'"},
        {"Mox:AddSoundCollisionTrigger({}, 'clash')", "(string expected, got table)"},
        {"Mox.AddSoundCollisionTrigger('crate', 'clash')", "(MoxEngine expected, got string)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.snippet);
        const std::string error = Run(c.snippet);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(world->triggers.length, 0u);
        EXPECT_EQ(sound->sources.length, 0u);
    }
}

} // namespace
} // namespace Mox
