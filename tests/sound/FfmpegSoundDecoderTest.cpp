#include "sound/FfmpegSoundDecoder.h"

#include "SoundFixture.h"
#include "scene/RecordLimits.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

using namespace Mox;

namespace {

// The FFmpeg objects of one spliced clip, freed on any path out.
struct SpliceSession
{
    ~SpliceSession()
    {
        av_packet_free(&packet);
        avformat_close_input(&input);
        if (output)
            avio_closep(&output->pb);
        avformat_free_context(output);
    }

    AVFormatContext* output = nullptr;
    AVFormatContext* input = nullptr;
    AVPacket* packet = nullptr;
};

class FfmpegSoundDecoderTest : public SoundFixture
{
protected:
    // Rewrites the clip file `name` through `change`.
    void Damage(const std::string& name, const std::function<void(std::string& bytes)>& change)
    {
        std::string bytes;
        {
            std::ifstream in(ClipPath(name), std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        change(bytes);
        std::ofstream(ClipPath(name), std::ios::binary | std::ios::trunc) << bytes;
    }

    // Makes the 16-bit PCM clip `name` declare `frames` frames of `channels`
    // channels, whatever it holds: the frame count follows from the size of
    // its data chunk, which also counts the chunk's 4-byte edit count.
    void DeclareFrames(const std::string& name, uint64_t frames, int channels)
    {
        Damage(name, [&](std::string& bytes) {
            const size_t chunk = bytes.find("data");
            ASSERT_NE(chunk, std::string::npos);
            const uint64_t size = 4 + frames * 2 * uint64_t(channels);
            for (int index = 0; index < 8; ++index)
                bytes[chunk + 4 + index] = char(size >> (56 - 8 * index));
        });
    }

    // Writes the packets of the clips `parts`, in order, as the one clip
    // `name` under the first part's header.
    void Splice(const std::string& name, const std::vector<std::string>& parts)
    {
        SpliceSession session;
        ASSERT_GE(avformat_alloc_output_context2(&session.output, nullptr, "caf", nullptr), 0);
        AVStream* stream = avformat_new_stream(session.output, nullptr);
        session.packet = av_packet_alloc();
        ASSERT_TRUE(stream && session.packet);
        int64_t written = 0;
        for (const std::string& part : parts)
        {
            avformat_close_input(&session.input);
            ASSERT_GE(avformat_open_input(&session.input, ClipPath(part).c_str(), nullptr, nullptr),
                      0);
            if (!session.output->pb)
            {
                ASSERT_GE(
                    avcodec_parameters_copy(stream->codecpar, session.input->streams[0]->codecpar),
                    0);
                ASSERT_GE(avio_open(&session.output->pb, ClipPath(name).c_str(), AVIO_FLAG_WRITE),
                          0);
                ASSERT_GE(avformat_write_header(session.output, nullptr), 0);
            }
            while (av_read_frame(session.input, session.packet) >= 0)
            {
                // Each part counts its times from 0; the muxer wants them rising.
                session.packet->pts = session.packet->dts = written++;
                session.packet->stream_index = 0;
                const int status = av_write_frame(session.output, session.packet);
                av_packet_unref(session.packet);
                ASSERT_GE(status, 0);
            }
        }
        ASSERT_GE(av_write_trailer(session.output), 0);
    }

    FfmpegSoundDecoder decoder;
};

std::string Status(int status)
{
    return std::to_string(status) + "\n";
}

} // namespace

TEST_F(FfmpegSoundDecoderTest, DecodesEachKindOfClipToInterleaved16Bit)
{
    struct Case
    {
        const char* codec;
        std::vector<double> peaks;
        int frames; // a whole number of the codec's packets, so none is padded
        bool lossless;
    };
    const Case cases[] = {
        {"pcm_s16le", {8000}, 1000, true},     {"pcm_s16be", {8000, -3000}, 1000, true},
        {"adpcm_ima_qt", {8000}, 1024, false}, {"adpcm_ima_qt", {8000, -3000}, 1024, false},
        {"alac", {8000, 3000}, 4096, true},
    };
    for (const Case& c : cases)
    {
        const int channels = int(c.peaks.size());
        SCOPED_TRACE(testing::Message() << c.codec << ", " << channels << " channels");
        const std::vector<int16_t> written = MakeTone(kRate, c.frames, 440, c.peaks);
        ASSERT_TRUE(WriteCafClip(ClipPath("clip"), c.codec, kRate, channels, written));

        int size = 0, format = 0, rate = 0;
        testing::internal::CaptureStdout();
        SampleBlock samples =
            decoder.GetOpenALAudioData(ClipPath("clip").c_str(), size, format, rate);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_NE(samples, nullptr);
        EXPECT_EQ(size, c.frames * 2 * channels);
        EXPECT_EQ(format, channels == 1 ? 0x1101 : 0x1103);
        EXPECT_EQ(rate, kRate);

        const int16_t* decoded = static_cast<const int16_t*>(samples.get());
        if (c.lossless)
        {
            EXPECT_EQ(std::memcmp(decoded, written.data(), written.size() * 2), 0);
            continue;
        }
        // IMA4 is lossy: each channel must stay close to its own tone, which
        // also shows the channels were not swapped or mixed.
        for (int channel = 0; channel < channels; ++channel)
        {
            double error = 0, signal = 0;
            for (size_t index = size_t(channel); index < written.size(); index += channels)
            {
                error += std::pow(decoded[index] - written[index], 2);
                signal += std::pow(written[index], 2);
            }
            EXPECT_LT(error, signal * 0.01) << "channel " << channel;
        }
    }
}

TEST_F(FfmpegSoundDecoderTest, AacInCafStartsOnItsFirstSampleAndEndsOnItsLast)
{
    // A tenth of a second: not a whole number of AAC packets, so the last one is padded.
    constexpr int kFrames = 4410;
    const std::vector<int16_t> written = MakeTone(kRate, kFrames, 441, {12000});
    int priming = 0;
    ASSERT_TRUE(WriteAacCafClip(ClipPath("aac"), kRate, 1, written, priming));
    ASSERT_GT(priming, 0);

    int size = 0, format = 0, rate = 0;
    testing::internal::CaptureStdout();
    SampleBlock samples = decoder.GetOpenALAudioData(ClipPath("aac").c_str(), size, format, rate);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(samples, nullptr);
    // The priming and the padding of the last packet are not part of the clip, so a loop of
    // it has no gap.
    EXPECT_EQ(size, kFrames * 2);
    EXPECT_EQ(rate, kRate);
    // AAC is lossy, but the decoded tone lies on the written one: started late by the
    // priming frames it would be out of phase.
    const int16_t* decoded = static_cast<const int16_t*>(samples.get());
    double error = 0, signal = 0;
    for (int frame = 0; frame < std::min(kFrames, size / 2); ++frame)
    {
        error += std::pow(double(decoded[frame]) - written[frame], 2);
        signal += std::pow(double(written[frame]), 2);
    }
    EXPECT_LT(error, signal * 0.05);
}

TEST_F(FfmpegSoundDecoderTest, AlacRemainderIsCut)
{
    // Two packets of 4096 frames hold 5000: the packet table declares 3192 frames of the
    // second as the remainder, as files made by other tools than FFmpeg's muxer do.
    constexpr int kFrames = 5000;
    const std::vector<int16_t> written = MakeTone(kRate, kFrames, 440, {8000, 3000});
    ASSERT_TRUE(WriteCafClip(ClipPath("alac"), "alac", kRate, 2, written));
    ASSERT_TRUE(SetCafPacketTableFrames(ClipPath("alac"), kFrames, 0, 2 * 4096 - kFrames));

    int size = 0, format = 0, rate = 0;
    SampleBlock samples = decoder.GetOpenALAudioData(ClipPath("alac").c_str(), size, format, rate);
    ASSERT_NE(samples, nullptr);
    ASSERT_EQ(size, kFrames * 2 * 2);
    EXPECT_EQ(std::memcmp(samples.get(), written.data(), written.size() * 2), 0);
}

TEST_F(FfmpegSoundDecoderTest, RefusesWithOneLineAndLeavesTheOutputs)
{
    const std::string unsupported =
        "GetOpenALAudioData - Unsupported Format, channel count is greater than stereo\n";
    const std::string openFailed = "GetOpenALAudioData: ExtAudioFileOpenURL FAILED, Error = ";
    const std::string lengthFailed =
        "GetOpenALAudioData: "
        "ExtAudioFileGetProperty(kExtAudioFileProperty_FileLengthFrames) FAILED, Error = ";
    const std::string readFailed = "GetOpenALAudioData: ExtAudioFileRead FAILED, Error = ";

    WriteTone("three", 0.1, 440, {8000, 8000, 8000});
    WriteTone("magic", 0.1, 440, {8000});
    Damage("magic", [](std::string& bytes) { bytes[0] = 'x'; });
    WriteTone("empty", 0, 440, {8000});
    // More frames than a buffer can hold, and one stereo frame more than the
    // largest block a file may size.
    WriteTone("huge", 0.1, 440, {8000});
    DeclareFrames("huge", 1ull << 39, 1);
    WriteTone("large", 0.1, 440, {8000, 8000});
    DeclareFrames("large", MaxBlockBytes / 4 + 1, 2);
    // Cut inside the last IMA4 packet, which the decoder then rejects.
    WriteTone("cut", 0.128, 440, {8000}, "adpcm_ima_qt");
    Damage("cut", [](std::string& bytes) { bytes.resize(bytes.size() - 20); });
    // A playlist in a clip's clothing: it must not lead the decoder to other
    // files, nor to the network.
    WriteTone("tone", 0.1, 440, {8000});
    std::ofstream(ClipPath("playlist")) << "ffconcat version 1.0\nfile tone.caf\n";

    struct Case
    {
        const char* name;
        std::string printed;
    };
    const Case cases[] = {
        {"missing", openFailed + Status(AVERROR(ENOENT))},
        {"magic", openFailed + Status(AVERROR_INVALIDDATA)},
        {"three", unsupported},
        {"empty", lengthFailed + Status(AVERROR_INVALIDDATA)},
        {"huge", lengthFailed + Status(AVERROR(ERANGE))},
        {"large", lengthFailed + Status(AVERROR(ERANGE))},
        {"cut", readFailed + Status(AVERROR_INVALIDDATA)},
        {"playlist", openFailed + Status(AVERROR(EINVAL))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int size = -1, format = -1, rate = -1;
        testing::internal::CaptureStdout();
        SampleBlock samples =
            decoder.GetOpenALAudioData(ClipPath(c.name).c_str(), size, format, rate);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(samples, nullptr);
        EXPECT_EQ(size, -1);
        EXPECT_EQ(format, -1);
        EXPECT_EQ(rate, -1);
    }
}

TEST_F(FfmpegSoundDecoderTest, KeepsTheDeclaredLengthOfAShortFile)
{
    const std::vector<int16_t> written = MakeTone(kRate, 1000, 440, {8000});
    ASSERT_TRUE(WriteCafClip(ClipPath("short"), "pcm_s16le", kRate, 1, written));
    // The header still declares 1000 frames; the last 250 are gone.
    Damage("short", [](std::string& bytes) { bytes.resize(bytes.size() - 500); });

    int size = 0, format = 0, rate = 0;
    SampleBlock samples = decoder.GetOpenALAudioData(ClipPath("short").c_str(), size, format, rate);
    ASSERT_NE(samples, nullptr);
    ASSERT_EQ(size, 2000);
    const int16_t* decoded = static_cast<const int16_t*>(samples.get());
    EXPECT_EQ(std::memcmp(decoded, written.data(), 750 * 2), 0);
    EXPECT_EQ(std::vector<int16_t>(decoded + 750, decoded + 1000), std::vector<int16_t>(250, 0));
}

// A clip that declares the largest block is taken, and holds what its file held: the
// declared count alone buys no memory, so a few kilobytes of file cannot make each
// load take hundreds of megabytes.
TEST_F(FfmpegSoundDecoderTest, TakesAClipOfTheLargestBlock)
{
    const std::vector<int16_t> written = MakeTone(kRate, 1000, 440, {8000});
    ASSERT_TRUE(WriteCafClip(ClipPath("largest"), "pcm_s16le", kRate, 1, written));
    DeclareFrames("largest", MaxBlockBytes / 2, 1);

    int size = 0, format = 0, rate = 0;
    SampleBlock samples =
        decoder.GetOpenALAudioData(ClipPath("largest").c_str(), size, format, rate);
    ASSERT_NE(samples, nullptr);
    EXPECT_EQ(size, 2000);
    EXPECT_EQ(std::memcmp(samples.get(), written.data(), written.size() * 2), 0);
}

TEST_F(FfmpegSoundDecoderTest, RefusesAClipWhoseFormatChangesPartWay)
{
    // Every MP2 frame names its own channel count and rate and the decoder
    // follows them, while the converter is set up once from the header.
    struct Case
    {
        const char* name;
        int firstRate, firstChannels, secondRate, secondChannels;
        bool changes;
    };
    const Case cases[] = {
        {"unchanged", kRate, 2, kRate, 2, false},
        {"mono after stereo", kRate, 2, kRate, 1, true},
        {"stereo after mono", kRate, 1, kRate, 2, true},
        {"rate", kRate, 1, 24000, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // 4 packets of 1152 frames each.
        const int frames = 4 * 1152;
        ASSERT_TRUE(WriteCafClip(
            ClipPath("first"), "mp2", c.firstRate, c.firstChannels,
            MakeTone(c.firstRate, frames, 440, std::vector<double>(c.firstChannels, 8000))));
        ASSERT_TRUE(WriteCafClip(
            ClipPath("second"), "mp2", c.secondRate, c.secondChannels,
            MakeTone(c.secondRate, frames, 440, std::vector<double>(c.secondChannels, 8000))));
        Splice("spliced", {"first", "second"});

        int size = -1, format = -1, rate = -1;
        testing::internal::CaptureStdout();
        SampleBlock samples =
            decoder.GetOpenALAudioData(ClipPath("spliced").c_str(), size, format, rate);
        const std::string printed = testing::internal::GetCapturedStdout();
        if (!c.changes)
        {
            EXPECT_EQ(printed, "");
            EXPECT_NE(samples, nullptr);
            EXPECT_EQ(size, 2 * frames * 2 * c.firstChannels);
            continue;
        }
        EXPECT_EQ(printed, "GetOpenALAudioData: ExtAudioFileRead FAILED, Error = " +
                               Status(AVERROR_INPUT_CHANGED));
        EXPECT_EQ(samples, nullptr);
        EXPECT_EQ(size, -1);
        EXPECT_EQ(format, -1);
        EXPECT_EQ(rate, -1);
    }
}
