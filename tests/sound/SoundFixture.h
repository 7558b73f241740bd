#pragma once
#include "sound/OpenALSoundManager.h"
#include "support/CafWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Mox {

// Gives each sound test its own media folder for the clips it writes and a
// sound manager on a loopback output, which mixes exactly the frames a test
// asks for: what plays is measured from the samples, and nothing waits.
class SoundFixture : public testing::Test
{
protected:
    static constexpr int kRate = 16000;
    // One engine frame: 1/50 s, a whole number of sample frames.
    static constexpr float kFrameSeconds = 0.02f;
    static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    void SetUp() override
    {
        // No sound card: only the null driver or the loopback output.
        setenv("ALSOFT_DRIVERS", "null", 1);
        ASSERT_FALSE(folder.Path().empty());
        manager = std::make_unique<OpenALSoundManager>(CString(folder.Path().c_str()));
    }

    void TearDown() override { manager.reset(); }

    std::string ClipPath(const std::string& name) const { return folder.File(name + ".caf"); }

    // A tone clip of `seconds` under `name`, one peak per channel.
    void WriteTone(const std::string& name, double seconds, double frequency,
                   const std::vector<double>& peaks, const char* codec = "pcm_s16le")
    {
        const int frames = int(std::lround(seconds * kRate));
        ASSERT_TRUE(WriteCafClip(ClipPath(name), codec, kRate, int(peaks.size()),
                                 MakeTone(kRate, frames, frequency, peaks)));
    }

    void StartLoopback() { ASSERT_TRUE(manager->InitializeLoopback(kRate)); }

    // Runs engine frames of `frameSeconds` for `seconds`: each updates the
    // manager with `listener` and then mixes that frame's stereo samples.
    std::vector<int16_t> Run(float seconds, const float* listener = kIdentity,
                             float frameSeconds = kFrameSeconds)
    {
        const int steps = int(std::lround(seconds / frameSeconds));
        const size_t framesPerStep = size_t(std::lround(frameSeconds * kRate));
        std::vector<int16_t> mixed(steps * framesPerStep * 2);
        for (int step = 0; step < steps; ++step)
        {
            manager->Update(listener, frameSeconds);
            EXPECT_TRUE(
                manager->RenderSamples(&mixed[step * framesPerStep * 2], int(framesPerStep)));
        }
        return mixed;
    }

    // Root mean square of one channel (0 left, 1 right) over the frames
    // from `fromSeconds` to `toSeconds` of `mixed`.
    static double Level(const std::vector<int16_t>& mixed, int channel, double fromSeconds,
                        double toSeconds)
    {
        const size_t first = size_t(std::lround(fromSeconds * kRate));
        const size_t last = std::min(mixed.size() / 2, size_t(std::lround(toSeconds * kRate)));
        double sum = 0;
        for (size_t frame = first; frame < last; ++frame)
        {
            const double sample = mixed[frame * 2 + size_t(channel)];
            sum += sample * sample;
        }
        return last > first ? std::sqrt(sum / double(last - first)) : 0;
    }

    // Both channels together.
    static double Level(const std::vector<int16_t>& mixed, double fromSeconds, double toSeconds)
    {
        return std::hypot(Level(mixed, 0, fromSeconds, toSeconds),
                          Level(mixed, 1, fromSeconds, toSeconds));
    }

    // What was heard in each tenth of a second of `mixed`, one letter a
    // window: '-' for silence, else the letter of the nearest of the test
    // tones, 'a' 440 Hz, 'b' 880 Hz, 'c' 1320 Hz, told apart by how often
    // the left channel crosses zero, whatever its level. The mixer delays
    // its output by a few samples, so the first hundredth of each window,
    // where the previous clip may still end, is not listened to.
    static std::string Heard(const std::vector<int16_t>& mixed)
    {
        const size_t window = kRate / 10;
        const size_t skipped = kRate / 100;
        const double seconds = double(window - skipped) / kRate;
        std::string heard;
        for (size_t first = 0; first + window <= mixed.size() / 2; first += window)
        {
            const double start = double(first + skipped) / kRate;
            if (Level(mixed, 0, start, start + seconds) < kSilence)
            {
                heard += '-';
                continue;
            }
            int crossings = 0;
            for (size_t frame = first + skipped + 1; frame < first + window; ++frame)
                crossings += (mixed[frame * 2] < 0) != (mixed[frame * 2 - 2] < 0);
            const double frequency = crossings / (2 * seconds);
            heard += char('a' + std::clamp(int(std::lround(frequency / 440)) - 1, 0, 2));
        }
        return heard;
    }

    // Below this level a window counts as silent: the mixer's dither alone
    // stays near 1.
    static constexpr double kSilence = 50;

    TempFolder folder{"sound"};
    std::unique_ptr<OpenALSoundManager> manager;
};

} // namespace Mox
