#pragma once
#include <cstdlib>
#include <memory>

namespace Mox {

// Frees a block of decoded samples, which decoders allocate with malloc.
struct FreeSamples
{
    void operator()(void* block) const { std::free(block); }
};

using SampleBlock = std::unique_ptr<void, FreeSamples>;

// Turns a clip file into the samples an OpenAL buffer takes: 16-bit signed,
// native byte order, channels interleaved, at the file's own rate.
class ISoundDecoder
{
public:
    // OpenAL's 16-bit formats, without pulling OpenAL into this header.
    static constexpr int kFormatMono16 = 0x1101;
    static constexpr int kFormatStereo16 = 0x1103;

    virtual ~ISoundDecoder() = default;

    // The whole clip with its size in bytes, OpenAL format and rate; on
    // failure one printed line (none when memory ran out), null, and the
    // outputs untouched.
    virtual SampleBlock GetOpenALAudioData(const char* path, int& dataSize, int& format,
                                           int& sampleRate) = 0;
};

} // namespace Mox
