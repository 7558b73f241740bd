#pragma once
#include "sound/ISoundDecoder.h"

namespace Mox {

// Decodes clips with FFmpeg, so a CAF file may hold linear PCM, IMA4,
// AAC or Apple Lossless. The clip's length is what its header declares, the
// valid frames of its packet table where it has one (the priming frames
// before them are skipped): a file that holds less is padded with silence,
// one that holds more is cut.
class FfmpegSoundDecoder : public ISoundDecoder
{
public:
    // Silences FFmpeg's own log: the failure lines below are the only
    // diagnostics a clip gets.
    FfmpegSoundDecoder();

    SampleBlock GetOpenALAudioData(const char* path, int& dataSize, int& format,
                                   int& sampleRate) override;
};

} // namespace Mox
