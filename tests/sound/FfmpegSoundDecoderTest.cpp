#include "sound/FfmpegSoundDecoder.h"

#include "SoundFixture.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace Mox;

namespace {

class FfmpegSoundDecoderTest : public SoundFixture
{
protected:
    // Rewrites the clip file `name` through `change`.
    void Damage(const std::string& name, void (*change)(std::string& bytes))
    {
        std::string bytes;
        {
            std::ifstream in(ClipPath(name), std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        change(bytes);
        std::ofstream(ClipPath(name), std::ios::binary | std::ios::trunc) << bytes;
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
    // A data chunk declaring 2^40 bytes: more frames than a buffer can hold.
    WriteTone("huge", 0.1, 440, {8000});
    Damage("huge", [](std::string& bytes) {
        const size_t chunk = bytes.find("data");
        ASSERT_NE(chunk, std::string::npos);
        const char size[8] = {0, 0, 1, 0, 0, 0, 0, 0};
        bytes.replace(chunk + 4, 8, size, 8);
    });
    // Cut inside the last IMA4 packet, which the decoder then rejects.
    WriteTone("cut", 0.128, 440, {8000}, "adpcm_ima_qt");
    Damage("cut", [](std::string& bytes) { bytes.resize(bytes.size() - 20); });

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
        {"cut", readFailed + Status(AVERROR_INVALIDDATA)},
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
