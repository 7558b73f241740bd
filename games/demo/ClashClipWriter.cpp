// Writes the demo's collision sound: a short knock, a low tone that dies away, as a CAF
// clip of 16-bit samples through the same FFmpeg writer the sound tests use.
//   demo_clash_clip OUT.caf
#include "support/CafWriter.h"

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s OUT.caf\n", argv[0]);
        return 2;
    }
    constexpr int kSampleRate = 22050;
    constexpr int kFrames = kSampleRate / 4;
    std::vector<int16_t> samples = Mox::MakeTone(kSampleRate, kFrames, 140.0, {12000});
    // Falls away linearly: a knock, not a hum.
    for (int frame = 0; frame < kFrames; ++frame)
        samples[frame] = int16_t(samples[frame] * (kFrames - frame) / kFrames);
    return Mox::WriteCafClip(argv[1], "pcm_s16le", kSampleRate, 1, samples) ? 0 : 1;
}
