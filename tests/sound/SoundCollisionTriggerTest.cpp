#include "sound/SoundCollisionTrigger.h"
#include "SoundFixture.h"
#include "physics/IPhysicsShape.h"
#include "physics/PhysicsCar.h"
#include "physics/PhysicsMotionState.h"
#include "physics/PhysicsWorld.h"
#include "scene/Group.h"
#include "script/MoxLua.h"
#include "sound/SoundSource.h"
#include "support/LuaSnippets.h"
#include "support/MediaFolderFixture.h"
#include "support/PhysicsLevel.h"
#include "support/RecordKeepingRenderManager.h"
#include "support/ScriptCallRenderManager.h"

#include <AL/al.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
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

// How hard a hit is, measured on levels loaded from scene files as a game loads them: the
// largest impulse at one contact point of a crate in one physics step, and whether its
// collision sound takes the hit as hard. The guide's table of hits (docs/assets.md, "How
// hard is a hit") states these numbers.
class HowHardIsAHitTest : public TestSupport::MediaFolder
{
protected:
    // The largest impulse of a contact of the body in any step, whatever it touches.
    class LargestImpulse : public ICollisionTrigger
    {
    public:
        explicit LargestImpulse(PhysicsMotionState* watched) : body(watched) {}
        void PreProcess() override {}
        void PostProcess() override {}
        void Process(PhysicsMotionState* a, PhysicsMotionState* b, float impulse) override
        {
            if (a == body || b == body)
                largest = std::max(largest, impulse);
        }
        void Action() override {}
        bool HasContact() override { return false; }

        PhysicsMotionState* body;
        float largest = 0;
    };

    // A static floor with its top at z = 0 and a crate of full size 1 and `crateMass` kg
    // (0 for a static one) at (0, crateY, crateZ), watched by a contact recorder and a
    // collision sound without a clip; with `car`, also the demo's car at the origin, facing
    // +y: a chassis of 400 kg and 1.6 x 3 x 0.6 m, its wheels and its tuning.
    void Load(float crateMass, float crateY, float crateZ, bool car)
    {
        std::string level = std::string("file hits.y3d\n"
                                        "scene hits\n"
                                        "  child floor crate\n"
                                        "  physics floor crate\n") +
                            (car ? "  child car wheelFL wheelFR wheelRL wheelRR\n"
                                   "  physics car\n"
                                 : "") +
                            "group crate\n"
                            "  position 0 " +
                            std::to_string(crateY) + " " + std::to_string(crateZ) +
                            "\n"
                            "physics-node crate\n"
                            "  mass " +
                            std::to_string(crateMass) + "\n" + kFloorAndCrateShape +
                            (car ? kCar : "");
        std::string error;
        ASSERT_TRUE(TestSupport::WritePhysicsDescription(level, Dir(), error)) << error;
        manager = std::make_unique<TestSupport::RecordKeepingRenderManager>();
        manager->SetMediaPath(CString(Dir().c_str()), false);
        ASSERT_TRUE(manager->LoadScene(CString("hits")));
        if (car)
        {
            ASSERT_NE(manager->LoadPhysicsCarFromSettings(CString("car.txt")), nullptr);
        }
        PhysicsWorld& world = *manager->GetPhysicsWorld();
        PhysicsMotionState* crate = world.GetMotionState(CString("crate"));
        recorder = std::make_unique<LargestImpulse>(crate);
        sound = std::make_unique<SoundCollisionTrigger>(crate, nullptr);
        world.AddCollisionTrigger(recorder.get());
        world.AddCollisionTrigger(sound.get());
    }

    // Runs `frames` frames as the player does, the world's step and then the cars; answers
    // whether the collision sound took a contact as hard in any of them.
    bool Run(int frames)
    {
        bool hard = false;
        for (int frame = 0; frame < frames; ++frame)
        {
            manager->GetPhysicsWorld()->Update(1.0f / 60);
            for (uint32_t index = 0; index < manager->physicsCars.length; ++index)
                manager->physicsCars.data[index]->Update();
            hard = hard || sound->HasContact();
        }
        return hard;
    }

    static constexpr char kFloorAndCrateShape[] = R"(  shape crate-box
box-shape crate-box
  size 1 1 1
group floor
  position 0 0 -1
physics-node floor
  mass 0
  shape floor-box
box-shape floor-box
  size 400 400 2
)";

    // The demo's car (games/demo/demo.txt) with z up instead of y.
    static constexpr char kCar[] = R"(group car
  position 0 0 0.9
group wheelFL
  position -0.85 1.1 0.7
group wheelFR
  position 0.85 1.1 0.7
group wheelRL
  position -0.85 -1.1 0.7
group wheelRR
  position 0.85 -1.1 0.7
physics-node car
  mass 400
  never-sleep
  shape car-box
box-shape car-box
  size 1.6 3 0.6
settings car.txt
  set chassis car
  set frontLeftTire wheelFL
  set frontRightTire wheelFR
  set rearLeftTire wheelRL
  set rearRightTire wheelRR
  set frontTireRadius 0.35
  set rearTireRadius 0.35
  set frontSuspensionHeight 0.4
  set rearSuspensionHeight 0.4
  set frontSuspensionStiffness 30
  set rearSuspensionStiffness 30
  set frontSuspensionDamping 2.3
  set rearSuspensionDamping 2.3
  set frontSuspensionCompression 4.4
  set rearSuspensionCompression 4.4
  set frontFriction 2
  set rearFriction 2
  set frontRollInfluence 1
  set rearRollInfluence 1
  set gasPower 200
  set reversePower 200
  set breakPower 20
  set turn 0.5
)";

    // The triggers outlive the world that calls them.
    std::unique_ptr<LargestImpulse> recorder;
    std::unique_ptr<SoundCollisionTrigger> sound;
    std::unique_ptr<TestSupport::RecordKeepingRenderManager> manager;
};

// The impulses are Bullet's own, so they are compared within a hundredth: another
// compiler may round the solver's sums a little differently.
TEST_F(HowHardIsAHitTest, ABoxLandingFlatPutsAboutAThirdOfItsMomentumOnACorner)
{
    struct Case
    {
        float mass;
        float fall; // from the crate's bottom to the floor, in metres
        float impulse;
        bool hard;
    };
    const Case cases[] = {
        {10, 5, 32, false},     {500, 5, 1583, false}, {2000, 1, 3083, false},
        {1000, 8, 3984, false}, {2000, 2, 4122, true}, {2000, 3, 4903, true},
        {4000, 1, 6165, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mass << " kg from " << c.fall << " m");
        Load(c.mass, 0, c.fall + 0.5f, false);
        EXPECT_EQ(Run(180), c.hard);
        EXPECT_NEAR(recorder->largest, c.impulse, c.impulse * 0.01f + 1);
    }
}

// The car coasts into the crate at its speed after its wheels have settled on the floor.
TEST_F(HowHardIsAHitTest, ADrivingCarPutsAtMostHalfItsMomentumOnAPoint)
{
    struct Case
    {
        float crateMass; // 0: a static block, a wall
        float kmh;
        float impulse;
        bool hard;
    };
    const Case cases[] = {
        {1, 20, 3, false},    {1, 30, 4, false},    {2000, 20, 967, false}, {2000, 30, 1400, false},
        {0, 30, 1523, false}, {0, 65, 3572, false}, {0, 75, 4172, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.kmh << " km/h into " << c.crateMass << " kg");
        Load(c.crateMass, 8, 0.5f, true);
        Run(60);
        manager->GetPhysicsWorld()
            ->GetRigidBody(CString("car"))
            ->setLinearVelocity(btVector3(0, c.kmh / 3.6f, 0));
        EXPECT_EQ(Run(120), c.hard);
        EXPECT_NEAR(recorder->largest, c.impulse, c.impulse * 0.01f + 1);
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

    // SoundFixture::Run on the sound manager the render manager now owns.
    std::vector<int16_t> Mix(float seconds)
    {
        const size_t frames = size_t(std::lround(kFrameSeconds * kRate));
        std::vector<int16_t> mixed;
        for (float done = 0; done < seconds - kFrameSeconds / 2; done += kFrameSeconds)
        {
            sound->Update(kIdentity, kFrameSeconds);
            std::vector<int16_t> step(frames * 2);
            EXPECT_TRUE(sound->RenderSamples(step.data(), int(frames)));
            mixed.insert(mixed.end(), step.begin(), step.end());
        }
        return mixed;
    }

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
// the script made for itself stays, and a trigger handle the script still holds answers
// from its trigger until the handle goes too.
TEST_F(AddSoundCollisionTriggerTest, AReleasedLevelTakesItsTriggersAndCollisionSoundsAlong)
{
    ASSERT_TRUE(sound->LoadSound("clash"));
    ASSERT_EQ(Run("knock = Mox:CreateSound('clash')"), "");
    std::weak_ptr<ICollisionTrigger> landing;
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
        ASSERT_EQ(renderManager.collisionTriggers.size(), 2u);
        landing = renderManager.collisionTriggers.front();
        const std::weak_ptr<ICollisionTrigger> clash = renderManager.collisionTriggers.back();
        world->Update(1.0f / 60.0f);
        renderManager.ReleaseScene();
        ASSERT_TRUE(renderManager.collisionTriggers.empty());
        ASSERT_TRUE(clash.expired()) << "no handle holds a collision sound's trigger";
        ASSERT_EQ(sound->sources.length, 1u);
    }
    ASSERT_EQ(Run("touching = landing:HasContact(); active = landing:IsActive()"), "");
    EXPECT_EQ(TestSupport::LuaGlobalText(L, "touching"), "true");
    EXPECT_EQ(TestSupport::LuaGlobalText(L, "active"), "true");
    ASSERT_EQ(Run("landing = nil; collectgarbage('collect')"), "");
    EXPECT_TRUE(landing.expired()) << "the trigger goes with its last handle";
    EXPECT_EQ(Run("knock:Play()"), "");
    EXPECT_TRUE(sound->sources.data[0]->IsPlaying()) << "the script's own sound is the one left";
}

// A clip name that was never loaded (a typo) is no error and prints nothing: the trigger
// is made with a source that stays silent, as CreateSound's would.
TEST_F(AddSoundCollisionTriggerTest, AClipNeverLoadedMakesASilentSourceWithoutAWord)
{
    struct Case
    {
        const char* clip;
        bool heard;
    };
    ASSERT_TRUE(sound->LoadSound("clash"));
    for (const Case& c : {Case{"clash", true}, Case{"clsh", false}})
    {
        SCOPED_TRACE(c.clip);
        world = renderManager.GetPhysicsWorld();
        AddBox(*world, "crate", 1, 5);
        testing::internal::CaptureStdout();
        const std::string error =
            Run(std::string("Mox:AddSoundCollisionTrigger('crate', '") + c.clip + "')");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(error, "");
        ASSERT_EQ(world->triggers.length, 1u);
        ICollisionTrigger& trigger = *world->triggers.data[0];
        trigger.PreProcess();
        trigger.Process(world->GetMotionState(CString("crate")), nullptr, 5000);
        trigger.EndSubStep();
        trigger.Action();
        EXPECT_EQ(Level(Mix(0.1f), 0.01, 0.1) > kSilence, c.heard);
        renderManager.ReleaseScene();
    }
}

// Past the output's sources no sound can be made: the trigger raises, as it does without
// sound output, and leaves neither a trigger nor a silent source behind.
TEST_F(AddSoundCollisionTriggerTest, PastTheOutputsSourcesNoTriggerIsMade)
{
    testing::internal::CaptureStdout();
    ASSERT_EQ(Run("sounds = {} for i = 1, 1000 do sounds[i] = Mox:CreateSound('clash') end"), "");
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("ERROR: no sound source left for the sound \"clash\""), std::string::npos)
        << said;
    const uint32_t sources = sound->sources.length;
    const std::string error = Run("Mox:AddSoundCollisionTrigger('crate', 'clash')");
    EXPECT_NE(error.find("]:1: MoxEngine"), std::string::npos) << error;
    EXPECT_EQ(world->triggers.length, 0u);
    EXPECT_EQ(sound->sources.length, sources);
    EXPECT_TRUE(renderManager.collisionTriggers.empty());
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
