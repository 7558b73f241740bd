#include "sound/SoundQueue.h"

#include "SoundFixture.h"

#include <AL/al.h>

using namespace Mox;

namespace {

class SoundQueueTest : public SoundFixture
{
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        // Three tenths of a second each, whole periods, so loops are seamless
        // and every clip fills whole windows of Heard.
        WriteTone("a", 0.3, 440, {6000});
        WriteTone("b", 0.3, 880, {6000});
        WriteTone("c", 0.3, 1320, {6000});
        StartLoopback();
        for (const char* name : {"a", "b", "c"})
            ASSERT_TRUE(manager->LoadSound(name));
    }

    SoundQueue* Create(std::initializer_list<const char*> clipNames = {"a", "b", "c"})
    {
        Array<CString, false, false> names;
        for (const char* name : clipNames)
            names.Add(CString(name));
        return static_cast<SoundQueue*>(manager->CreateSoundQueue(names));
    }

    static ALint SourceInt(const SoundQueue* queue, ALenum property)
    {
        ALint value = -1;
        alGetSourcei(queue->sourceId, property, &value);
        return value;
    }

    static float Gain(const SoundQueue* queue)
    {
        ALfloat gain = -1;
        alGetSourcef(queue->sourceId, AL_GAIN, &gain);
        return gain;
    }
};

} // namespace

TEST_F(SoundQueueTest, PlaysClipsInOrderAndLoopsTheLast)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<unsigned int, bool>> plays;
        std::string heard;
    };
    const Case cases[] = {
        // Started from silence, a clip loops only when asked to.
        {"one clip looping", {{0, true}}, "aaaaaaaaa"},
        {"one clip once", {{0, false}}, "aaa------"},
        {"two, last looping", {{0, true}, {1, true}}, "aaabbbbbbbbb"},
        {"two, last once", {{0, true}, {1, false}}, "aaabbb------"},
        {"intro once, then a loop", {{0, false}, {1, true}}, "aaabbbbbbbbb"},
        {"three at once", {{0, true}, {1, true}, {2, true}}, "aaabbbcccccc"},
        // Play while playing queues its clip again, however often it is called.
        {"one clip three times", {{0, false}, {0, false}, {0, false}}, "aaaaaaaaa---"},
        {"out of range ignored", {{3, true}, {1, true}, {7, false}}, "bbbbbb"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SoundQueue* queue = Create();
        for (const auto& play : c.plays)
            queue->Play(play.first, play.second);
        EXPECT_EQ(Heard(Run(c.heard.size() * 0.1f)), c.heard);
        EXPECT_TRUE(queue->IsPlaying());
        queue->Stop();
    }
}

TEST_F(SoundQueueTest, AnIndexBeyondTheClipsChangesNothing)
{
    for (SoundQueue* queue : {Create({}), Create({"a", "b"})})
    {
        SCOPED_TRACE(queue->buffers.length);
        queue->Play(queue->buffers.length, true);
        queue->Play(1000, false);
        EXPECT_FALSE(queue->IsPlaying());
        EXPECT_EQ(queue->flags, SoundQueue::kLoopLastFlag);
        EXPECT_EQ(SourceInt(queue, AL_BUFFERS_QUEUED), 0);
        EXPECT_EQ(SourceInt(queue, AL_LOOPING), AL_TRUE);
    }
}

TEST_F(SoundQueueTest, AQueueThatFellSilentStartsAgainOnPlay)
{
    SoundQueue* queue = Create();
    queue->Play(0, true);
    queue->Play(1, false);
    EXPECT_EQ(Heard(Run(0.9)), "aaabbb---");
    EXPECT_TRUE(queue->IsPlaying());

    // The finished clips are not played again ahead of the new one.
    queue->Play(2, false);
    EXPECT_EQ(Heard(Run(0.6)), "ccc---");
    queue->Play(0, true);
    EXPECT_EQ(Heard(Run(0.9)), "aaaaaaaaa");
    queue->Play(1, true);
    EXPECT_EQ(Heard(Run(0.9)), "aaabbbbbb");
}

TEST_F(SoundQueueTest, PlayAfterStopLoopsAsItsArgumentSays)
{
    SoundQueue* queue = Create();
    queue->Play(0, true);
    queue->Play(1, false);
    Run(0.9);
    queue->Stop();
    EXPECT_FALSE(queue->IsPlaying());
    EXPECT_EQ(SourceInt(queue, AL_BUFFERS_QUEUED), 0);
    EXPECT_EQ(Heard(Run(0.2)), "--");

    // Looping was last switched off, which does not carry over to the next start.
    queue->Play(2, true);
    EXPECT_EQ(Heard(Run(0.6)), "cccccc");
    EXPECT_TRUE(queue->IsPlaying());
    queue->Stop();
    queue->Play(2, false);
    EXPECT_EQ(Heard(Run(0.6)), "ccc---");
    EXPECT_TRUE(queue->IsPlaying());
}

// The frames may stop for seconds (a minimised window, a long load) while the mixer plays
// on: a queue whose last clip should loop sounds again, that clip looping, from the first
// frame after the gap, however many clips ended during it.
TEST_F(SoundQueueTest, ALoopingQueueSoundsAgainAfterAGapBetweenFrames)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<unsigned int, bool>> plays;
        std::string heardInGap; // from 0.1 s on, when the gap starts, for 1.2 s
        std::string heardAfter;
    };
    const Case cases[] = {
        {"intro and loop", {{0, true}, {1, true}}, "aabbb-------", "bbbbbb"},
        {"three clips", {{0, true}, {1, true}, {2, true}}, "aabbbccc----", "cccccc"},
        {"intro once, loop", {{0, false}, {1, true}}, "aabbb-------", "bbbbbb"},
        {"one clip looping", {{0, true}}, "aaaaaaaaaaaa", "aaaaaa"},
        {"last clip once", {{0, true}, {1, false}}, "aabbb-------", "------"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SoundQueue* queue = Create();
        for (const auto& play : c.plays)
            queue->Play(play.first, play.second);
        Run(0.1);
        // One frame of 1.2 s: the update comes before every clip but the one looping ended.
        EXPECT_EQ(Heard(Run(1.2, kIdentity, 1.2f)), c.heardInGap);
        EXPECT_EQ(Heard(Run(0.6)), c.heardAfter);
        EXPECT_TRUE(queue->IsPlaying());
        queue->Stop();
    }
}

TEST_F(SoundQueueTest, FadeOutRunsDownFromTheGainAndStops)
{
    SoundQueue* queue = Create();
    queue->SetGain(0.5f);
    EXPECT_FLOAT_EQ(Gain(queue), 0.5f) << "applied at once, also while stopped";
    queue->Play(0, true);
    queue->FadeOut(2.0f);
    const float expected[] = {0.5f, 0.375f, 0.25f, 0.125f, 0.0f};
    for (float gain : expected)
    {
        queue->Update(0.5f);
        EXPECT_FLOAT_EQ(Gain(queue), gain);
        EXPECT_TRUE(queue->IsPlaying());
    }
    queue->Update(0.5f);
    EXPECT_FLOAT_EQ(Gain(queue), 0.0f);
    EXPECT_FALSE(queue->IsPlaying());
    EXPECT_EQ(queue->flags & SoundQueue::kFadingOutFlag, 0);
    EXPECT_EQ(SourceInt(queue, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(SourceInt(queue, AL_BUFFERS_QUEUED), 0);
}

TEST_F(SoundQueueTest, FadesAreHeard)
{
    SoundQueue* queue = Create();
    queue->Play(0, true);
    const double full = Level(Run(0.3), 0.1, 0.3);
    queue->FadeOut(1.0f);
    std::vector<int16_t> fading = Run(1.2);
    EXPECT_NEAR(Level(fading, 0.0, 0.1) / full, 0.95, 0.05);
    EXPECT_NEAR(Level(fading, 0.4, 0.6) / full, 0.5, 0.05);
    EXPECT_LT(Level(fading, 1.1, 1.2), kSilence);
    EXPECT_FALSE(queue->IsPlaying());

    queue->FadeIn(1.0f);
    queue->Play(0, true);
    std::vector<int16_t> rising = Run(1.2);
    EXPECT_LT(Level(rising, 0.0, 0.1) / full, 0.1);
    EXPECT_NEAR(Level(rising, 0.4, 0.6) / full, 0.5, 0.05);
    EXPECT_NEAR(Level(rising, 1.1, 1.2) / full, 1.0, 0.03);
}

TEST_F(SoundQueueTest, FadeInStartsFromSilenceOnTheFirstUpdate)
{
    SoundQueue* queue = Create();
    queue->FadeIn(1.0f);
    EXPECT_FALSE(queue->IsPlaying()) << "a fade does not start the queue";
    queue->Play(0, true);
    EXPECT_FLOAT_EQ(Gain(queue), 1.0f);
    const float expected[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
    for (float gain : expected)
    {
        queue->Update(0.25f);
        EXPECT_FLOAT_EQ(Gain(queue), gain);
    }
    EXPECT_EQ(queue->flags & SoundQueue::kFadingInFlag, 0);
}

TEST_F(SoundQueueTest, StopPausesAFadeUntilTheNextPlay)
{
    SoundQueue* queue = Create();
    queue->FadeIn(1.0f);
    queue->Play(0, true);
    queue->Update(0.25f);
    queue->Update(0.25f);
    EXPECT_FLOAT_EQ(Gain(queue), 0.25f);
    queue->Stop();
    queue->Update(0.25f); // a stopped queue's fade stands still
    EXPECT_NE(queue->flags & SoundQueue::kFadingInFlag, 0);
    EXPECT_FLOAT_EQ(queue->fadeTime, 0.5f);

    queue->SetGain(0.8f);
    EXPECT_FLOAT_EQ(Gain(queue), 0.25f) << "kept for the fade, not applied";
    queue->Play(0, true);
    queue->Update(0.25f);
    EXPECT_FLOAT_EQ(Gain(queue), 0.4f);
}

TEST_F(SoundQueueTest, FadesWithoutLengthJumpToTheirEnd)
{
    struct Case
    {
        bool fadeIn;
        float seconds;
        float gain;
    };
    const Case cases[] = {{true, 0, 0.6f}, {true, -1, 0.6f}, {false, 0, 0}, {false, -1, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.fadeIn ? "in " : "out ") << c.seconds);
        SoundQueue* queue = Create();
        queue->SetGain(0.6f);
        queue->Play(0, true);
        if (c.fadeIn)
            queue->FadeIn(c.seconds);
        else
            queue->FadeOut(c.seconds);
        queue->Update(kFrameSeconds);
        EXPECT_FLOAT_EQ(Gain(queue), c.gain);
        queue->Stop();
    }
}

// A queue's source stands at the world's origin: a queue of mono clips is heard more
// faintly as the camera moves away from it, one of stereo clips at the same loudness.
TEST_F(SoundQueueTest, MonoClipsFadeWithTheCamerasDistanceStereoClipsDoNot)
{
    WriteTone("mono", 0.3, 440, {6000});
    WriteTone("stereo", 0.3, 440, {6000, 6000});
    ASSERT_TRUE(manager->LoadSound("mono"));
    ASSERT_TRUE(manager->LoadSound("stereo"));
    const auto levelAt = [&](const char* clip, float metres) {
        SoundQueue* queue = Create({clip});
        queue->Play(0, true);
        float camera[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, metres, 0, 0, 1};
        const double level = Level(Run(0.3, camera), 0.1, 0.3);
        queue->Stop();
        return level;
    };
    const double monoNear = levelAt("mono", 0.5f);
    const double monoFar = levelAt("mono", 20);
    const double stereoNear = levelAt("stereo", 0.5f);
    const double stereoFar = levelAt("stereo", 20);
    EXPECT_GT(monoNear, 1000);
    // Full loudness up to 1 m, then the inverse of the distance: a twentieth at 20 m.
    EXPECT_NEAR(monoFar / monoNear, 0.05, 0.01);
    EXPECT_GT(stereoNear, 1000);
    EXPECT_NEAR(stereoFar / stereoNear, 1.0, 0.02);
}
