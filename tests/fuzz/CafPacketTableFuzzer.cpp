// Feeds arbitrary bytes to the CAF packet-table reader that the clip decoder runs before
// FFmpeg: it walks chunk sizes from the file, so a hostile size must neither hang it nor
// leave it with counts it calls valid.
#include "sound/CafPacketTable.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Mox::CafPacketTable table;
    if (Mox::ReadCafPacketTable(in, table) &&
        (table.validFrames <= 0 || table.primingFrames < 0 || table.remainderFrames < 0))
        __builtin_trap();
    return 0;
}
