#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Mox {

// Writes `samples` (16-bit, channels interleaved) as a CAF clip through
// FFmpeg's own encoder `codec` ("pcm_s16le", "adpcm_ima_qt", ...) and CAF
// muxer, so sound tests load files made the way any tool makes them.
// False, with a line on stderr, when FFmpeg refuses a step.
bool WriteCafClip(const std::string& path, const char* codec, int sampleRate, int channels,
                  const std::vector<int16_t>& samples);

// `frames` frames of a sine of `frequency` Hz, one channel per entry of
// `peaks`, each channel with its own peak (0 for a silent channel).
std::vector<int16_t> MakeTone(int sampleRate, int frames, double frequency,
                              const std::vector<double>& peaks);

} // namespace Mox
