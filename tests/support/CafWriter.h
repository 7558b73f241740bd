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

// Writes `samples` as an AAC clip in CAF. FFmpeg's CAF muxer takes no AAC, so the
// container's chunks (description, magic cookie, packet table, data) are written here
// around the packets of FFmpeg's AAC encoder. The packet table declares the encoder's
// priming frames, the samples' frames as valid and the padding of the last packet as the
// remainder; `primingFrames` receives the priming count. False, with a line on stderr,
// when FFmpeg refuses a step.
bool WriteAacCafClip(const std::string& path, int sampleRate, int channels,
                     const std::vector<int16_t>& samples, int& primingFrames);

// Rewrites the frame counts of the packet table of the CAF file at `path`. False when the
// file has no packet table.
bool SetCafPacketTableFrames(const std::string& path, int64_t validFrames, int32_t primingFrames,
                             int32_t remainderFrames);

// `frames` frames of a sine of `frequency` Hz, one channel per entry of
// `peaks`, each channel with its own peak (0 for a silent channel).
std::vector<int16_t> MakeTone(int sampleRate, int frames, double frequency,
                              const std::vector<double>& peaks);

} // namespace Mox
