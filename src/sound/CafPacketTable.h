#pragma once
#include <cstdint>
#include <istream>

namespace Mox {

// The frame counts of a CAF file's packet table: how many decoded frames are the clip, how
// many an encoder put before it (priming) and how many pad its last packet (remainder).
// FFmpeg's CAF reader adds all three into one length and skips none of them.
struct CafPacketTable
{
    int64_t validFrames = 0;
    int32_t primingFrames = 0;
    int32_t remainderFrames = 0;
};

// Walks the chunks of the CAF file in `in` to its packet table ("pakt"). False when the
// bytes are no CAF file, there is no packet table before the audio data of unknown length,
// or its counts are impossible (negative, or no valid frame).
bool ReadCafPacketTable(std::istream& in, CafPacketTable& table);

} // namespace Mox
