#include "sound/CafPacketTable.h"

#include <cstdint>
#include <cstring>

namespace Mox {

namespace {

// A chunk walk ends after this many chunks: a file of tiny chunks must not keep it busy.
constexpr int kMaxChunks = 4096;

// CAF numbers are big-endian.
bool ReadBig(std::istream& in, unsigned int bytes, uint64_t& value)
{
    unsigned char buffer[8];
    if (!in.read(reinterpret_cast<char*>(buffer), bytes))
        return false;
    value = 0;
    for (unsigned int index = 0; index < bytes; ++index)
        value = value << 8 | buffer[index];
    return true;
}

} // namespace

bool ReadCafPacketTable(std::istream& in, CafPacketTable& table)
{
    char header[8];
    if (!in.read(header, sizeof(header)) || std::memcmp(header, "caff", 4) != 0)
        return false;
    for (int chunk = 0; chunk < kMaxChunks; ++chunk)
    {
        char type[4];
        uint64_t size;
        if (!in.read(type, sizeof(type)) || !ReadBig(in, 8, size))
            return false;
        if (std::memcmp(type, "pakt", 4) == 0)
        {
            uint64_t packets, valid, priming, remainder;
            if (size < 24 || !ReadBig(in, 8, packets) || !ReadBig(in, 8, valid) ||
                !ReadBig(in, 4, priming) || !ReadBig(in, 4, remainder))
                return false;
            const auto validFrames = int64_t(valid);
            const auto primingFrames = int32_t(uint32_t(priming));
            const auto remainderFrames = int32_t(uint32_t(remainder));
            if (validFrames <= 0 || primingFrames < 0 || remainderFrames < 0)
                return false;
            table.validFrames = validFrames;
            table.primingFrames = primingFrames;
            table.remainderFrames = remainderFrames;
            return true;
        }
        // The audio data may run to the end of the file (size -1); nothing follows it then.
        // A size that does not fit a seek is as good as the end.
        if (size > uint64_t(INT64_MAX))
            return false;
        if (!in.seekg(std::streamoff(size), std::ios::cur))
            return false;
    }
    return false;
}

} // namespace Mox
