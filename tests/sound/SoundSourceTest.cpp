#include "sound/SoundSource.h"

#include "SoundFixture.h"
#include "scene/Group.h"

#include <AL/al.h>

#include <array>

using namespace Mox;

namespace {

using Matrix = std::array<float, 16>;

class SoundSourceTest : public SoundFixture
{
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        WriteTone("mono", 1.0, 440, {8000});
        // Sound on the left channel only.
        WriteTone("stereo", 1.0, 440, {8000, 0});
        StartLoopback();
        ASSERT_TRUE(manager->LoadSound("mono"));
        ASSERT_TRUE(manager->LoadSound("stereo"));
    }

    SoundSource* Create(const char* clip)
    {
        return static_cast<SoundSource*>(manager->CreateSound(clip));
    }

    static Matrix ListenerAt(float x, float y, float z)
    {
        return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    }

    static float Gain(const SoundSource* source)
    {
        ALfloat gain = -1;
        alGetSourcef(source->sourceId, AL_GAIN, &gain);
        return gain;
    }

    static ALint Offset(const SoundSource* source)
    {
        ALint offset = -1;
        alGetSourcei(source->sourceId, AL_SAMPLE_OFFSET, &offset);
        return offset;
    }
};

} // namespace

TEST_F(SoundSourceTest, FadesOutOfRangeAndBackInFromTheStart)
{
    SoundSource* source = Create("mono");
    source->SetCullingDistance(10);
    source->SetPosition(0, 0, -5);
    source->Play(true);
    Run(0.2);
    EXPECT_GT(Offset(source), 0);

    const Matrix far = ListenerAt(0, 0, 20);
    const Matrix near = ListenerAt(0, 0, 0);
    struct Step
    {
        const Matrix* listener;
        int8_t state;
        float gain;
    };
    // Quarter-second frames: 1.0 of gain per second is 0.25 a frame. The
    // frame that finds the source out of range keeps its gain; the one that
    // would take it to 0 stops it instead and leaves the gain alone.
    const Step steps[] = {
        {&far, SoundSource::kFadingOut, 1.0f},  {&far, SoundSource::kFadingOut, 0.75f},
        {&far, SoundSource::kFadingOut, 0.5f},  {&far, SoundSource::kFadingOut, 0.25f},
        {&far, SoundSource::kCulled, 0.25f},    {&far, SoundSource::kCulled, 0.25f},
        {&near, SoundSource::kFadingIn, 0.0f},  {&near, SoundSource::kFadingIn, 0.25f},
        {&far, SoundSource::kFadingIn, 0.5f}, // a fade in goes on wherever the listener is
        {&near, SoundSource::kFadingIn, 0.75f}, {&near, SoundSource::kPlaying, 1.0f},
    };
    // Every frame is mixed, as in the engine, so the mixer never holds a
    // stale gain.
    std::vector<int16_t> mixed(size_t(kRate / 4) * 2);
    int index = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "frame " << index++);
        manager->Update(step.listener->data(), 0.25f);
        EXPECT_EQ(source->state, step.state);
        EXPECT_FLOAT_EQ(Gain(source), step.gain);
        EXPECT_EQ(source->IsPlaying(), step.state != SoundSource::kCulled);
        if (index == 7) // just back in range: restarted from the first sample
        {
            EXPECT_EQ(Offset(source), 0);
        }
        ASSERT_TRUE(manager->RenderSamples(mixed.data(), kRate / 4));
        if (step.state == SoundSource::kCulled)
        {
            EXPECT_LT(Level(mixed, 0.01, 0.25), kSilence);
        }
    }
}

TEST_F(SoundSourceTest, FadesAreHeardAtOneUnitOfGainPerSecond)
{
    SoundSource* source = Create("mono");
    source->SetCullingDistance(10);
    source->SetPosition(0, 0, -2);
    source->Play(true);
    const double full = Level(Run(0.4), 0.1, 0.4);

    const Matrix far = ListenerAt(0, 0, 20);
    std::vector<int16_t> fading = Run(1.2, far.data());
    // At the listener's new place the sound is 1/11 as loud, small but not
    // silent; the mixer takes a few hundredths of a second to get there.
    // From a tenth of a second in to half a second, the gain falls from 0.9
    // to 0.5; it is gone after one second.
    const double distant = Level(fading, 0.05, 0.15);
    EXPECT_GT(distant, kSilence);
    EXPECT_NEAR(Level(fading, 0.45, 0.55) / distant, 0.5 / 0.9, 0.03);
    EXPECT_LT(Level(fading, 1.05, 1.2), kSilence);

    std::vector<int16_t> back = Run(1.4);
    EXPECT_LT(Level(back, 0.0, 0.1) / full, 0.1);
    EXPECT_NEAR(Level(back, 0.45, 0.55) / full, 0.5, 0.03);
    EXPECT_NEAR(Level(back, 1.2, 1.4) / full, 1.0, 0.02);
}

TEST_F(SoundSourceTest, RangeEndsExactlyAtTheCullingDistance)
{
    struct Case
    {
        float culling;
        float distance;
        bool inRange;
    };
    const Case cases[] = {
        {10, 9.99f, true},
        {10, 10, true},
        {10, 10.01f, false},
        {0, 1e6f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "culling " << c.culling << ", at " << c.distance);
        SoundSource* source = Create("mono");
        source->SetCullingDistance(c.culling);
        source->SetPosition(0, c.distance, 0);
        source->Play(false);
        manager->Update(kIdentity, kFrameSeconds);
        EXPECT_EQ(source->state, c.inRange ? SoundSource::kPlaying : SoundSource::kFadingOut);
        source->Stop();
    }
}

TEST_F(SoundSourceTest, AStereoClipIsNeitherPlacedNorCulled)
{
    SoundSource* stereo = Create("stereo");
    EXPECT_EQ(stereo->cullingDistance, 0.0f);
    // Far off to the right: still only on the left channel, at full level.
    stereo->SetPosition(1000, 0, 0);
    stereo->Play(true);
    std::vector<int16_t> mixed = Run(0.4);
    EXPECT_EQ(stereo->state, SoundSource::kPlaying);
    EXPECT_NEAR(Level(mixed, 0, 0.1, 0.4), 8000 / std::sqrt(2.0), 300);
    EXPECT_LT(Level(mixed, 1, 0.1, 0.4), kSilence);
    stereo->Stop();

    // A mono clip in the same direction is placed there.
    SoundSource* mono = Create("mono");
    mono->SetPosition(5, 0, 0);
    mono->Play(true);
    mixed = Run(0.4);
    EXPECT_GT(Level(mixed, 1, 0.1, 0.4), 2 * Level(mixed, 0, 0.1, 0.4));
}

TEST_F(SoundSourceTest, FollowsItsNodeButNotWhileCulled)
{
    Group node;
    const auto moveNode = [&node](float x, float y, float z) {
        float* local = node.GetLocalDirty();
        local[12] = x;
        local[13] = y;
        local[14] = z;
        node.Update(false);
    };
    const auto position = [](const SoundSource* source) {
        std::vector<float> place(3);
        alGetSourcefv(source->sourceId, AL_POSITION, place.data());
        return place;
    };
    SoundSource* source = Create("mono");
    source->AttachToGroup(&node);
    EXPECT_EQ(source->GetAttachedGroup(), &node);

    moveNode(1, 2, 3);
    manager->Update(kIdentity, kFrameSeconds);
    EXPECT_EQ(position(source), (std::vector<float>{0, 0, 0})) << "a stopped source stays put";

    source->Play(true);
    manager->Update(kIdentity, kFrameSeconds);
    EXPECT_EQ(position(source), (std::vector<float>{1, 2, 3}));

    // Out of range: one second of fading, then culled where it was.
    moveNode(0, 0, 100);
    for (int frame = 0; frame < 6 && source->state != SoundSource::kCulled; ++frame)
        manager->Update(kIdentity, 0.25f);
    ASSERT_EQ(source->state, SoundSource::kCulled);
    moveNode(0, 0, 1);
    manager->Update(kIdentity, 0.25f);
    EXPECT_EQ(source->state, SoundSource::kCulled);
    EXPECT_EQ(position(source), (std::vector<float>{0, 0, 100}));

    // Back only when the listener comes near that place.
    const Matrix there = ListenerAt(0, 0, 90);
    manager->Update(there.data(), 0.25f);
    EXPECT_EQ(source->state, SoundSource::kFadingIn);
    manager->Update(there.data(), 0.25f);
    EXPECT_EQ(position(source), (std::vector<float>{0, 0, 1}));
}

TEST_F(SoundSourceTest, AnEndedClipIsRestartedWhenItComesBackIntoRange)
{
    WriteTone("short", 0.1, 440, {8000});
    ASSERT_TRUE(manager->LoadSound("short"));
    SoundSource* source = Create("short");
    source->Play(false);
    EXPECT_EQ(Heard(Run(0.4)), "a---");
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->state, SoundSource::kPlaying);

    const Matrix far = ListenerAt(0, 0, 200);
    for (int frame = 0; frame < 6; ++frame)
        manager->Update(far.data(), 0.25f);
    EXPECT_EQ(source->state, SoundSource::kCulled);
    manager->Update(kIdentity, 0.25f);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(Heard(Run(0.4)), "a---");
}

TEST_F(SoundSourceTest, SetGainDuringAFadeInIsTheNewTarget)
{
    SoundSource* source = Create("mono");
    source->SetCullingDistance(10);
    source->SetPosition(0, 0, -20);
    source->Play(true);
    for (int frame = 0; frame < 6; ++frame)
        manager->Update(kIdentity, 0.25f);
    ASSERT_EQ(source->state, SoundSource::kCulled);
    const Matrix near = ListenerAt(0, 0, -20);
    manager->Update(near.data(), 0.25f);
    ASSERT_EQ(source->state, SoundSource::kFadingIn);

    source->SetGain(0.5f);
    EXPECT_FLOAT_EQ(Gain(source), 0.5f);
    manager->Update(near.data(), 0.25f);
    EXPECT_EQ(source->state, SoundSource::kPlaying);
    EXPECT_FLOAT_EQ(Gain(source), 0.5f);

    source->Stop();
    EXPECT_EQ(source->state, SoundSource::kStopped);
    source->Play(false);
    EXPECT_FLOAT_EQ(Gain(source), 0.5f);
}

// The mixer runs on while a frame's scripts and scene update take their time: a sound
// played on a node must open from the node, heard from where the camera is, not from
// wherever its source and the listener last were, before the next update moves them. The
// node's world matrix may not yet be up to date when it is played, nor the listener.
TEST_F(SoundSourceTest, ASoundPlayedOnANodeOpensAtItsSteadyLoudness)
{
    struct Case
    {
        const char* name;
        float startedAt; // where the source sounded when it was last played; 0: never
        float cameraAt;  // where the camera is when it plays; the last update had it at 0
    };
    const Case cases[] = {
        {"a node just loaded", 0, 0},
        {"a node moved since", -30, 0},
        {"a camera moved since", 0, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Group parent;
        Group node;
        parent.AddChild(&node);
        node.GetLocalDirty()[14] = -10;
        SoundSource* source = Create("mono");
        source->AttachToGroup(&node);
        manager->currentListener = nullptr;
        if (c.startedAt != 0)
        {
            // Played and followed there once, then the parent moves the node: its world
            // matrix keeps the old place until the next scene update.
            parent.GetLocalDirty()[14] = c.startedAt + 10;
            parent.Update(false);
            source->Play(true);
            Run(0.1);
            source->Stop();
            parent.GetLocalDirty()[14] = 0;
        }
        else
        {
            // The loader's nodes have had no update: their world matrices are the identity.
            ASSERT_EQ(node.GetWorld()[14], 0.0f);
        }
        Run(0.02);
        const Matrix camera = ListenerAt(0, 0, c.cameraAt);
        manager->currentListener = [&camera](float* listener) {
            std::copy(camera.begin(), camera.end(), listener);
        };

        source->Play(true);
        // Mixed before any update has moved the source or the listener.
        std::vector<int16_t> opening(size_t(kRate / 20) * 2);
        ASSERT_TRUE(manager->RenderSamples(opening.data(), kRate / 20));
        parent.Update(false);
        const double steady = Level(Run(0.3, camera.data()), 0.1, 0.3);
        EXPECT_GT(steady, kSilence);
        EXPECT_NEAR(Level(opening, 0.005, 0.05) / steady, 1.0, 0.1);
        source->Stop();
    }
    manager->currentListener = nullptr;
}

// How loud a placed mono sound is: full within its reference distance of the camera, and
// beyond it reference / (reference + roll-off x (distance - reference)) of that. A new
// sound has reference 1 m and roll-off 1, so it falls as the inverse of the distance; a
// collision sound has 80 m and 10, full up to 80 m, where it is culled.
TEST_F(SoundSourceTest, AMonoSoundFallsWithDistanceBeyondItsReferenceDistance)
{
    struct Case
    {
        float reference; // -1: as made
        float rollOff;   // -1: as made
        float distance;
        double loudness; // of the level at the camera
    };
    const Case cases[] = {
        {-1, -1, 0.5f, 1.0}, {-1, -1, 1, 1.0},  {-1, -1, 2, 0.5},    {-1, -1, 8.7f, 1 / 8.7},
        {-1, -1, 20, 0.05},  {5, -1, 10, 0.5},  {-1, 2, 5, 1.0 / 9}, {-1, 0, 60, 1.0},
        {80, 10, 8.7f, 1.0}, {80, 10, 79, 1.0},
    };
    const auto levelAt = [&](const Case& c, float distance) {
        SoundSource* source = Create("mono");
        if (c.reference >= 0)
            source->SetReferenceDistance(c.reference);
        if (c.rollOff >= 0)
            source->SetRollOffFactor(c.rollOff);
        source->SetPosition(0, 0, -distance);
        source->Play(true);
        const double level = Level(Run(0.3), 0.1, 0.3);
        source->Stop();
        manager->DeleteSound(source);
        return level;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "reference " << c.reference << ", roll-off " << c.rollOff
                                        << ", at " << c.distance << " m");
        const double atCamera = levelAt(c, 0);
        EXPECT_GT(atCamera, 1000);
        EXPECT_NEAR(levelAt(c, c.distance) / atCamera, c.loudness, 0.02 * c.loudness + 0.002);
    }
}
