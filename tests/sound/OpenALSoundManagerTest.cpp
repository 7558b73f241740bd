/*
 * Drives OpenALSoundManager against an output started by the fixture's StartLoopback, with tone
 * clips written into the fixture's clip folder. Tests reach into the manager's buffers and names
 * arrays, which stay in load order with one entry each per loaded name. They also reach into each
 * SoundSource's OpenAL source id and culling distance and each SoundQueue's buffer list, and read
 * buffer, source and listener properties back through OpenAL. Printed messages are captured from
 * stdout and compared in full, or by their start where the text goes on.
 */
#include "sound/OpenALSoundManager.h"

#include "SoundFixture.h"
#include "scene/Group.h"
#include "sound/ISoundQueue.h"
#include "sound/ISoundSource.h"
#include "sound/SoundQueue.h"
#include "sound/SoundSource.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <fstream>

using namespace Mox;

namespace {

using NameList = Array<CString, false, false>;

class OpenALSoundManagerTest : public SoundFixture
{
protected:
    // Appends to the list without clearing it; each name is copied into a CString.
    static void SetNames(NameList& list, std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            list.Add(CString(name));
    }

    // The cast holds only because the manager hands out SoundSource objects. The -1 start is what
    // is returned if OpenAL leaves the value unwritten.
    ALint SourceInt(const ISoundSource* source, ALenum property)
    {
        ALint value = -1;
        alGetSourcei(static_cast<const SoundSource*>(source)->sourceId, property, &value);
        return value;
    }

    // Copies the queue's buffer ids in order, so a test can compare the whole list with one
    // vector.
    std::vector<uint32_t> Clips(const ISoundQueue* queue)
    {
        const auto* soundQueue = static_cast<const SoundQueue*>(queue);
        return std::vector<uint32_t>(soundQueue->buffers.data,
                                     soundQueue->buffers.data + soundQueue->buffers.length);
    }
};

// Hands out three bytes of "stereo": not a whole frame, which OpenAL refuses.
class TornClipDecoder : public ISoundDecoder
{
public:
    // Ignores the file name and fills every output, so the decoder step succeeds and LoadSound can
    // only fail when the bytes are uploaded.
    SampleBlock GetOpenALAudioData(const char*, int& dataSize, int& format,
                                   int& sampleRate) override
    {
        dataSize = 3;
        format = kFormatStereo16;
        sampleRate = 16000;
        return SampleBlock(std::calloc(3, 1));
    }
};

} // namespace

TEST_F(OpenALSoundManagerTest, LoadsEachClipIntoABufferOfItsFormat)
{
    struct Case
    {
        const char* name;
        const char* codec;
        std::vector<double> peaks;
    };
    const Case cases[] = {
        {"pcm-mono", "pcm_s16le", {8000}},
        {"pcm-stereo", "pcm_s16be", {8000, 4000}},
        {"ima4-mono", "adpcm_ima_qt", {8000}},
        {"ima4-stereo", "adpcm_ima_qt", {8000, 4000}},
    };
    // 0.128 s: 2048 frames, a whole number of IMA4 packets.
    for (const Case& c : cases)
        WriteTone(c.name, 0.128, 440, c.peaks, c.codec);
    // The clips are written first; the output starts only after that.
    StartLoopback();

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(manager->LoadSound(c.name));
        // An empty capture means a good clip loads without printing anything.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
    ASSERT_EQ(manager->buffers.length, 4u);
    ASSERT_EQ(manager->names.length, 4u);
    for (uint32_t index = 0; index < 4; ++index)
    {
        const Case& c = cases[index];
        SCOPED_TRACE(c.name);
        // The index of a name matches the index of its buffer, and both follow the order of the
        // LoadSound calls.
        EXPECT_STREQ(manager->names.data[index].data, c.name);
        const ALuint buffer = manager->buffers.data[index];
        ALint channels = 0, bits = 0, frequency = 0, size = 0;
        alGetBufferi(buffer, AL_CHANNELS, &channels);
        alGetBufferi(buffer, AL_BITS, &bits);
        alGetBufferi(buffer, AL_FREQUENCY, &frequency);
        alGetBufferi(buffer, AL_SIZE, &size);
        EXPECT_EQ(channels, int(c.peaks.size()));
        EXPECT_EQ(bits, 16);
        EXPECT_EQ(frequency, kRate);
        // 2048 frames of 2 bytes per channel: 4096 bytes mono, 8192 stereo. The IMA4 clips arrive
        // decoded to 16-bit, so they match the PCM ones.
        EXPECT_EQ(size, 2048 * 2 * channels);
    }
}

TEST_F(OpenALSoundManagerTest, RefusedClipsAreNotRemembered)
{
    WriteTone("three", 0.1, 440, {8000, 8000, 8000});
    // Text with no CAF header, so the decoder fails to open it.
    std::ofstream(ClipPath("damaged")) << "not a clip";
    std::filesystem::create_directory(ClipPath("folder"));
    // A name from a script that climbs out of the game folder, or passes a link, which may
    // lead anywhere, is refused whatever it leads to.
    WriteTone("good", 0.1, 440, {8000});
    // The link points at a good clip, yet it is still refused.
    std::filesystem::create_symlink(ClipPath("good"), ClipPath("linked"));
    StartLoopback();

    struct Case
    {
        const char* name;
        std::string printed; // the start of it
    };
    const Case cases[] = {
        {"missing", ""},
        {"folder", ""},
        {"three",
         "GetOpenALAudioData - Unsupported Format, channel count is greater than stereo\n"},
        {"damaged", "GetOpenALAudioData: ExtAudioFileOpenURL FAILED, Error = -"},
        {"linked", "ERROR: sound \"linked\" not loaded: not a name inside the media folder\n"},
        {"../good", "ERROR: sound \"../good\" not loaded: not a name inside the media folder\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(manager->LoadSound(c.name));
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.substr(0, c.printed.size()), c.printed);
        // An empty prefix matches any text, so this check is what makes the "missing" and "folder"
        // cases expect nothing printed at all.
        EXPECT_EQ(printed.empty(), c.printed.empty());
        // Every case is refused, so both counts stay at zero through the whole loop.
        EXPECT_EQ(manager->buffers.length, 0u);
        EXPECT_EQ(manager->names.length, 0u);
    }
}

TEST_F(OpenALSoundManagerTest, FirstClipLoadedUnderANameWins)
{
    WriteTone("clip", 0.1, 440, {8000});
    WriteTone("wide", 0.1, 440, {8000, 8000});
    StartLoopback();
    ASSERT_TRUE(manager->LoadSound("clip"));
    // The same name again, now a stereo clip: not loaded again, so a script that
    // adds a name each frame holds one buffer for it.
    WriteTone("clip", 0.1, 440, {8000, 8000});
    for (int again = 0; again < 3; ++again)
        ASSERT_TRUE(manager->LoadSound("clip"));
    ASSERT_TRUE(manager->LoadSound("wide"));
    // Five successful loads of two names give two buffers, not five.
    ASSERT_EQ(manager->buffers.length, 2u);
    ASSERT_EQ(manager->names.length, 2u);
    const uint32_t first = manager->buffers.data[0];
    const uint32_t wide = manager->buffers.data[1];

    ISoundSource* source = manager->CreateSound("clip");
    EXPECT_EQ(SourceInt(source, AL_BUFFER), ALint(first));
    // 80 is the culling distance the mono clip "clip" gets. The stereo clip below gets 0.
    EXPECT_EQ(static_cast<SoundSource*>(source)->cullingDistance, 80.0f);
    // Stereo clips are never placed, so never culled.
    ISoundSource* wideSource = manager->CreateSound("wide");
    EXPECT_EQ(SourceInt(wideSource, AL_BUFFER), ALint(wide));
    EXPECT_EQ(static_cast<SoundSource*>(wideSource)->cullingDistance, 0.0f);

    NameList names;
    SetNames(names, {"wide", "clip"});
    ISoundQueue* queue = manager->CreateSoundQueue(names);
    // The queue follows the order of the names it is given, not the order the clips were loaded
    // in.
    EXPECT_EQ(Clips(queue), (std::vector<uint32_t>{wide, first}));
}

TEST_F(OpenALSoundManagerTest, UnknownNamesGiveSilentSourcesAndShortQueues)
{
    WriteTone("a", 0.1, 440, {8000});
    WriteTone("b", 0.1, 880, {8000});
    StartLoopback();
    ASSERT_TRUE(manager->LoadSound("a"));
    ASSERT_TRUE(manager->LoadSound("b"));

    // No clip was loaded under this name, yet a source is still made for it, with buffer 0,
    // meaning no buffer.
    ISoundSource* source = manager->CreateSound("never-loaded");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(SourceInt(source, AL_BUFFER), 0);
    EXPECT_EQ(static_cast<SoundSource*>(source)->cullingDistance, 80.0f);
    // Making it left no error behind for the next caller to trip over.
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    source->Play(false);
    manager->Update(kIdentity, kFrameSeconds);
    // Playing the silent source and updating once leaves it in the manager's list.
    EXPECT_EQ(manager->sources.length, 1u);

    NameList mixed, unknown;
    // The unknown x and y are dropped and the repeated b is kept, so the queue holds b, a, b.
    SetNames(mixed, {"x", "b", "y", "a", "b"});
    SetNames(unknown, {"x", "y"});
    ISoundQueue* mixedQueue = manager->CreateSoundQueue(mixed);
    ISoundQueue* emptyQueue = manager->CreateSoundQueue(unknown);
    // A queue of names that are all unknown is still made, with no clips, and it still counts
    // among the manager's queues.
    ASSERT_NE(emptyQueue, nullptr);
    const uint32_t a = manager->buffers.data[0], b = manager->buffers.data[1];
    EXPECT_EQ(Clips(mixedQueue), (std::vector<uint32_t>{b, a, b}));
    EXPECT_EQ(Clips(emptyQueue), std::vector<uint32_t>{});
    ALint looping = 0;
    alGetSourcei(static_cast<SoundQueue*>(mixedQueue)->sourceId, AL_LOOPING, &looping);
    // The queue's source is set to loop.
    EXPECT_EQ(looping, AL_TRUE);
    EXPECT_EQ(manager->queues.length, 2u);
}

// The output gives a fixed number of sources. A sound made past it never plays: it says so
// once, naming the limit, and a sound made after one was freed plays again.
TEST_F(OpenALSoundManagerTest, SoundsPastTheOutputsSourcesSayTheLimitOnce)
{
    WriteTone("a", 0.1, 440, {8000});
    StartLoopback();
    ASSERT_TRUE(manager->LoadSound("a"));
    ALCint mono = 0;
    ALCint stereo = 0;
    alcGetIntegerv(alcGetContextsDevice(alcGetCurrentContext()), ALC_MONO_SOURCES, 1, &mono);
    alcGetIntegerv(alcGetContextsDevice(alcGetCurrentContext()), ALC_STEREO_SOURCES, 1, &stereo);
    // The limit is the sum of the mono and stereo sources the device reports.
    const int limit = int(mono + stereo);
    ASSERT_GT(limit, 0);
    testing::internal::CaptureStdout();
    std::vector<ISoundSource*> made;
    // limit + 5 sounds, and then a queue, all ask for sources. The message below is printed once
    // for all the sounds past the limit.
    for (int index = 0; index < limit + 5; ++index)
        made.push_back(manager->CreateSound("a"));
    NameList names;
    SetNames(names, {"a"});
    ISoundQueue* queue = manager->CreateSoundQueue(names);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "ERROR: no sound source left for the sound \"a\": the sound output gives " +
                        std::to_string(limit) +
                        " and all are in use, so it stays silent, as does every later one past "
                        "the limit (said once); make sounds once, in init, and reuse them\n");
    for (int index = 0; index < limit + 5; ++index)
        EXPECT_EQ(made[size_t(index)]->HasSource(), index < limit) << index;
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    made.back()->Play(true);
    // Play on a sound without a source does nothing and leaves no OpenAL error.
    EXPECT_FALSE(made.back()->IsPlaying());

    // Deleting one sound frees its source, and the next sound made gets it.
    manager->DeleteSound(made.front());
    ISoundSource* again = manager->CreateSound("a");
    ASSERT_TRUE(again->HasSource());
    again->Play(false);
    EXPECT_TRUE(again->IsPlaying());
}

TEST_F(OpenALSoundManagerTest, AnEarlierOpenALErrorDoesNotFailALoad)
{
    WriteTone("a", 0.1, 440, {8000});
    StartLoopback();
    ALfloat gain = 0;
    alGetSourcef(12345, AL_GAIN, &gain); // no such source: an error is pending
    // The load succeeds with an error still pending from before it, so it does not take that error
    // as its own failure.
    EXPECT_TRUE(manager->LoadSound("a"));
    EXPECT_EQ(manager->buffers.length, 1u);
}

TEST_F(OpenALSoundManagerTest, AFailedUploadDeletesItsBuffer)
{
    // A manager with the torn decoder replaces the fixture's, so its upload is the one that fails.
    manager = std::make_unique<OpenALSoundManager>(CString(folder.Path().c_str()),
                                                   std::make_unique<TornClipDecoder>());
    // The file gives the name something to resolve to; the decoder never reads its bytes.
    std::ofstream(ClipPath("torn")) << "any bytes: the decoder ignores them";
    StartLoopback();

    EXPECT_FALSE(manager->LoadSound("torn"));
    EXPECT_EQ(manager->buffers.length, 0u);
    EXPECT_EQ(manager->names.length, 0u);
    // The refused upload leaves no pending error behind.
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    // Buffer names are handed out from 1: none may be left alive.
    for (ALuint buffer = 1; buffer <= 16; ++buffer)
        EXPECT_FALSE(alIsBuffer(buffer)) << buffer;
}

TEST_F(OpenALSoundManagerTest, ListenerFollowsTheCameraColumns)
{
    StartLoopback();
    // Column-major: columns are the camera's x, y and z axes, then its place.
    const float turnedRight[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 2, 3, 1};
    // Columns x = (0,1,0), y = (-1,0,0), z = (0,0,1). "at" is minus z, (0,0,-1), and "up" is the y
    // column, (-1,0,0).
    const float rolled[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    struct Case
    {
        const char* name;
        const float* matrix;
        std::vector<float> position;
        std::vector<float> orientation; // at, then up
    };
    const Case cases[] = {
        {"identity", kIdentity, {0, 0, 0}, {0, 0, -1, 0, 1, 0}},
        {"facing +x", turnedRight, {1, 2, 3}, {1, 0, 0, 0, 1, 0}},
        {"rolled onto the left side", rolled, {0, 0, 0}, {0, 0, -1, -1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each Update sets the listener from the matrix it is given; the cases do not depend on
        // one another.
        manager->Update(c.matrix, kFrameSeconds);
        std::vector<float> position(3), orientation(6);
        alGetListenerfv(AL_POSITION, position.data());
        alGetListenerfv(AL_ORIENTATION, orientation.data());
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(orientation, c.orientation);
    }
}

TEST_F(OpenALSoundManagerTest, ASoundIsHeardOnTheSideTheCameraTurnsItTo)
{
    WriteTone("a", 1.0, 440, {8000});
    StartLoopback();
    ASSERT_TRUE(manager->LoadSound("a"));
    ISoundSource* source = manager->CreateSound("a");
    // Above the camera, which rolls onto its left side: its right hand now
    // points up, and the sound is on its right. Taking the matrix's rows
    // would put it on the left.
    source->SetPosition(0, 5, 0);
    source->Play(true);
    const float rolled[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const std::vector<int16_t> mixed = Run(0.4, rolled);
    // Channel 1 of the mix must be more than twice as loud as channel 0.
    EXPECT_GT(Level(mixed, 1, 0.1, 0.4), 2 * Level(mixed, 0, 0.1, 0.4));
}

TEST_F(OpenALSoundManagerTest, MasterGainScalesEverything)
{
    WriteTone("a", 1.0, 440, {6000});
    WriteTone("b", 1.0, 660, {6000});
    StartLoopback();
    ASSERT_TRUE(manager->LoadSound("a"));
    ASSERT_TRUE(manager->LoadSound("b"));
    // A source and a queue both play, so the master gain has to reach both kinds.
    manager->CreateSound("a")->Play(true);
    NameList names;
    SetNames(names, {"b"});
    manager->CreateSoundQueue(names)->Play(0, true);

    const double full = Level(Run(0.2), 0.05, 0.2);
    manager->SetMasterGain(0.5f);
    const double half = Level(Run(0.2), 0.05, 0.2);
    manager->SetMasterGain(0);
    const double none = Level(Run(0.2), 0.05, 0.2);
    EXPECT_GT(full, 1000);
    // Half the gain halves the level, within 3 percent.
    EXPECT_NEAR(half / full, 0.5, 0.03);
    // At gain 0 the level is near silence.
    EXPECT_LT(none, 10);
}

TEST_F(OpenALSoundManagerTest, DetachedSourcesKeepTheirLastPlace)
{
    WriteTone("a", 0.5, 440, {8000});
    StartLoopback();
    ASSERT_TRUE(manager->LoadSound("a"));
    ISoundSource* source = manager->CreateSound("a");
    auto node = std::make_unique<Group>();
    float* local = node->GetLocalDirty();
    // Elements 12 to 14 of a column-major matrix are the translation, so the node sits at (3,4,5).
    local[12] = 3;
    local[13] = 4;
    local[14] = 5;
    node->Update(true);
    source->AttachToGroup(node.get());
    source->Play(true);
    // This update places the attached source at the node's place.
    manager->Update(kIdentity, kFrameSeconds);

    manager->DetachSourcesFromGroups();
    EXPECT_EQ(source->GetAttachedGroup(), nullptr);
    // The scene goes; frames go on without reading the freed node.
    node.reset();
    // The node is freed. The update after the detach must leave the source at (3,4,5) without
    // reading the node.
    manager->Update(kIdentity, kFrameSeconds);
    std::vector<float> position(3);
    alGetSourcefv(static_cast<SoundSource*>(source)->sourceId, AL_POSITION, position.data());
    EXPECT_EQ(position, (std::vector<float>{3, 4, 5}));
}

TEST_F(OpenALSoundManagerTest, ReleaseAndDestructionFreeEverything)
{
    WriteTone("a", 0.1, 440, {8000});
    for (bool release : {true, false})
    {
        SCOPED_TRACE(release ? "Release" : "destructor only");
        // Each round starts a fresh manager, so the second round does not see what the first one
        // released.
        manager = std::make_unique<OpenALSoundManager>(CString(folder.Path().c_str()));
        StartLoopback();
        ASSERT_TRUE(manager->LoadSound("a"));
        NameList names;
        SetNames(names, {"a"});
        manager->CreateSound("a")->Play(true);
        manager->CreateSoundQueue(names)->Play(0, true);
        ASSERT_NE(alcGetCurrentContext(), nullptr);
        if (release)
        {
            manager->Release();
            EXPECT_EQ(manager->sources.length, 0u);
            EXPECT_EQ(manager->queues.length, 0u);
            EXPECT_EQ(manager->buffers.length, 0u);
            EXPECT_EQ(manager->names.length, 0u);
            // A second Release on an empty manager is harmless.
            manager->Release(); // nothing left: harmless
        }
        else
        {
            manager.reset();
        }
        // Both paths end with no current context: Release or the destructor tears down the output.
        EXPECT_EQ(alcGetCurrentContext(), nullptr);
    }
}

TEST_F(OpenALSoundManagerTest, WithoutAnOutputEveryCallIsHarmless)
{
    WriteTone("a", 0.1, 440, {8000});
    // Never initialized: OpenAL has no current context to work in.
    EXPECT_FALSE(manager->LoadSound("a"));
    ISoundSource* source = manager->CreateSound("a");
    // Sources and queues are still handed out, so callers need no null checks.
    ASSERT_NE(source, nullptr);
    source->Play(true);
    NameList names;
    SetNames(names, {"a"});
    ISoundQueue* queue = manager->CreateSoundQueue(names);
    ASSERT_NE(queue, nullptr);
    queue->Play(0, true);
    manager->Update(kIdentity, kFrameSeconds);
    manager->SetMasterGain(0.5f);
    int16_t frames[8] = {};
    // With no output there is nothing to render, so RenderSamples returns false.
    EXPECT_FALSE(manager->RenderSamples(frames, 4));
    manager->Release();
    // Release empties the source list even when no output was ever opened.
    EXPECT_EQ(manager->sources.length, 0u);
}

TEST_F(OpenALSoundManagerTest, InitializeOpensTheDefaultDevice)
{
    // The tests run on OpenAL's null driver, which plays into nothing.
    ASSERT_TRUE(manager->Initialize());
    EXPECT_NE(alcGetCurrentContext(), nullptr);
    int16_t frames[8] = {};
    // RenderSamples returns false on the default device as well.
    EXPECT_FALSE(manager->RenderSamples(frames, 4));
    manager.reset();
    // Destroying the manager clears the context that Initialize made current.
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
}
