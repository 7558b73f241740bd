#include "sound/FfmpegSoundDecoder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Mox {
namespace {

// docs/tools/caf.py run as the guide runs it, its clips read back by the engine's decoder.
class CafScriptTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(folder.Path().empty()); }

    // Runs the script with `arguments` after the output file; its exit status.
    int Run(const std::string& out, const std::string& arguments)
    {
        const std::string command = std::string(PYTHON3) + " " + DOC_TOOLS + "/caf.py " + out +
                                    " " + arguments + " 2>/dev/null";
        return std::system(command.c_str());
    }

    // The decoded clip as 16-bit samples, with its format and rate; empty when refused.
    std::vector<int16_t> Decode(const std::string& path, int& format, int& rate)
    {
        int size = 0;
        testing::internal::CaptureStdout();
        SampleBlock samples = decoder.GetOpenALAudioData(path.c_str(), size, format, rate);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, "");
        if (!samples)
            return {};
        std::vector<int16_t> decoded(size_t(size) / 2);
        std::memcpy(decoded.data(), samples.get(), decoded.size() * 2);
        return decoded;
    }

    // A WAV file of 16-bit samples, channels interleaved.
    void WriteWav(const std::string& path, int channels, int rate,
                  const std::vector<int16_t>& samples, int bits = 16)
    {
        const uint32_t dataBytes = uint32_t(samples.size() * 2);
        std::ofstream out(path, std::ios::binary);
        const auto u32 = [&](uint32_t value) { out.write(reinterpret_cast<char*>(&value), 4); };
        const auto u16 = [&](uint16_t value) { out.write(reinterpret_cast<char*>(&value), 2); };
        out << "RIFF";
        u32(36 + dataBytes);
        out << "WAVEfmt ";
        u32(16);
        u16(1);
        u16(uint16_t(channels));
        u32(uint32_t(rate));
        u32(uint32_t(rate * channels * bits / 8));
        u16(uint16_t(channels * bits / 8));
        u16(uint16_t(bits));
        out << "data";
        u32(dataBytes);
        out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(dataBytes));
    }

    TempFolder folder{"caf-script"};
    FfmpegSoundDecoder decoder;
};

TEST_F(CafScriptTest, ToneIsAClipOfItsNotesThatFadesOut)
{
    const std::string clip = folder.File("lap.caf");
    ASSERT_EQ(Run(clip, "tone 440 0.5 0 0.1 --rate 8000 --volume 0.5"), 0);
    int format = 0;
    int rate = 0;
    const std::vector<int16_t> samples = Decode(clip, format, rate);
    EXPECT_EQ(format, ISoundDecoder::kFormatMono16);
    EXPECT_EQ(rate, 8000);
    // Half a second of the tone, then a tenth of silence.
    ASSERT_EQ(samples.size(), 4800u);
    int peak = 0;
    int crossings = 0;
    for (size_t at = 1; at < 4000; ++at)
    {
        peak = std::max(peak, std::abs(int(samples[at])));
        crossings += (samples[at - 1] < 0) != (samples[at] < 0);
    }
    // Half of full scale at its start, two crossings per period of 440 Hz.
    EXPECT_NEAR(peak, 16383, 200);
    EXPECT_NEAR(crossings, 440, 2);
    // Faded out by its end, without a click.
    EXPECT_LT(std::abs(int(samples[3999])), 100);
    for (size_t at = 4000; at < samples.size(); ++at)
        ASSERT_EQ(samples[at], 0) << at;

    // On request the same notes on two channels, each as the mono clip.
    const std::string music = folder.File("music.caf");
    ASSERT_EQ(Run(music, "tone 440 0.5 0 0.1 --rate 8000 --volume 0.5 --stereo"), 0);
    const std::vector<int16_t> stereo = Decode(music, format, rate);
    EXPECT_EQ(format, ISoundDecoder::kFormatStereo16);
    EXPECT_EQ(rate, 8000);
    ASSERT_EQ(stereo.size(), 2 * samples.size());
    for (size_t frame = 0; frame < samples.size(); ++frame)
    {
        ASSERT_EQ(stereo[2 * frame], samples[frame]) << frame;
        ASSERT_EQ(stereo[2 * frame + 1], samples[frame]) << frame;
    }
}

TEST_F(CafScriptTest, WavSamplesAndChannelsAreKeptOrMixedToMonoOnRequest)
{
    struct Case
    {
        const char* what;
        int channels;
        const char* options;
        std::vector<int16_t> wav;
        int format;
        std::vector<int16_t> clip;
    };
    const Case cases[] = {
        {"mono as it is",
         1,
         "",
         {0, 1000, -32768, 32767, -5},
         ISoundDecoder::kFormatMono16,
         {0, 1000, -32768, 32767, -5}},
        {"stereo as it is, left then right",
         2,
         "",
         {100, 300, -7, -2, 32767, -32768},
         ISoundDecoder::kFormatStereo16,
         {100, 300, -7, -2, 32767, -32768}},
        {"stereo averaged towards zero with --mono",
         2,
         " --mono",
         {100, 300, -7, -2, 32767, 32767},
         ISoundDecoder::kFormatMono16,
         {200, -4, 32767}},
        {"mono with --mono as it is", 1, " --mono", {5, -5}, ISoundDecoder::kFormatMono16, {5, -5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string wav = folder.File("in.wav");
        const std::string clip = folder.File("out.caf");
        WriteWav(wav, c.channels, 11025, c.wav);
        ASSERT_EQ(Run(clip, "wav " + wav + c.options), 0);
        int format = 0;
        int rate = 0;
        EXPECT_EQ(Decode(clip, format, rate), c.clip);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(rate, 11025);
    }
}

TEST_F(CafScriptTest, WhatItCannotMakeEndsWithAnErrorAndWritesNothing)
{
    const std::string eightBit = folder.File("eight.wav");
    WriteWav(eightBit, 1, 8000, {0, 0}, 8);
    const std::string clip = folder.File("never.caf");
    const char* refused[] = {
        "tone 440",              // a frequency without a length
        "tone 440 0",            // a note of no length
        "tone 440 1 --volume 2", // louder than full scale
        "wav missing.wav",       // no such file
    };
    for (const char* arguments : refused)
    {
        SCOPED_TRACE(arguments);
        EXPECT_NE(Run(clip, arguments), 0);
        EXPECT_FALSE(std::filesystem::exists(clip));
    }
    EXPECT_NE(Run(clip, "wav " + eightBit), 0);
    EXPECT_FALSE(std::filesystem::exists(clip));
    // Three channels the engine would refuse, unless mixed down.
    const std::string surround = folder.File("three.wav");
    WriteWav(surround, 3, 8000, {1, 2, 3, 4, 5, 6});
    EXPECT_NE(Run(clip, "wav " + surround), 0);
    EXPECT_FALSE(std::filesystem::exists(clip));
    EXPECT_EQ(Run(clip, "wav " + surround + " --mono"), 0);
    int format = 0;
    int rate = 0;
    EXPECT_EQ(Decode(clip, format, rate), (std::vector<int16_t>{2, 5}));
}

} // namespace
} // namespace Mox
