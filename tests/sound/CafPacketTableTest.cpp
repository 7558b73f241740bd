/*
 * Builds CAF byte streams by hand and checks that ReadCafPacketTable finds the packet table chunk
 * and its frame counts, or returns false for input that is not a well-formed table. Each stream is
 * an 8-byte header followed by chunks, each a 4-byte type, an 8-byte big-endian body size and the
 * body. Each case is read from a string stream into a fresh table, and the counts are compared
 * only when the read succeeds.
 */
#include "sound/CafPacketTable.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using Mox::CafPacketTable;
using Mox::ReadCafPacketTable;

namespace {

// Writes the low `bytes` bytes of value, most significant first: Big(0x0102, 2) gives "\x01\x02",
// and any higher bytes are dropped.
std::string Big(uint64_t value, int bytes)
{
    std::string out;
    for (int index = bytes - 1; index >= 0; --index)
        out.push_back(char(value >> (8 * index)));
    return out;
}

std::string Chunk(const std::string& type, const std::string& body)
{
    // The size counts only the body, not the 12 bytes of type and size before it.
    return type + Big(body.size(), 8) + body;
}

std::string Table(uint64_t valid, uint32_t priming, uint32_t remainder)
{
    // The body is the packet count, the valid frames in 8 bytes, then priming and remainder in 4
    // bytes each, plus one byte, 25 in all. The chunk is 37 bytes, so "table cut short" at 30
    // stops inside the priming count.
    return Chunk("pakt", Big(3, 8) + Big(valid, 8) + Big(priming, 4) + Big(remainder, 4) + "\x05");
}

// The explicit length keeps the zero bytes, where the constructor from a C string would stop at
// the first one.
const std::string kHeader("caff\0\1\0\0", 8);

TEST(CafPacketTable, FindsTheTableAmongTheChunksAndRefusesWhatIsNotOne)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool found;
        int64_t valid;
        int32_t priming;
        int32_t remainder;
    };
    // "negative priming" and "negative valid count" set only the top bit of the 4-byte or 8-byte
    // field, so the value is below zero when read as signed.
    const Case cases[] = {
        {"after other chunks",
         kHeader + Chunk("desc", std::string(32, '\0')) + Chunk("kuki", "abc") +
             Table(5000, 2112, 8),
         true, 5000, 2112, 8},
        {"first chunk", kHeader + Table(1, 0, 0), true, 1, 0, 0},
        {"no table", kHeader + Chunk("desc", std::string(32, '\0')), false, 0, 0, 0},
        {"not a CAF file", "RIFF" + kHeader.substr(4) + Table(5, 0, 0), false, 0, 0, 0},
        {"empty", "", false, 0, 0, 0},
        {"table cut short", kHeader + Table(5, 0, 0).substr(0, 30), false, 0, 0, 0},
        {"table chunk too small", kHeader + Chunk("pakt", std::string(23, '\0')), false, 0, 0, 0},
        {"no valid frame", kHeader + Table(0, 0, 0), false, 0, 0, 0},
        {"negative priming", kHeader + Table(5, 0x80000000u, 0), false, 0, 0, 0},
        {"negative valid count", kHeader + Table(uint64_t(1) << 63, 0, 0), false, 0, 0, 0},
        // Audio data of unknown length runs to the end: nothing follows it.
        {"data to the end first", kHeader + "data" + Big(~uint64_t(0), 8) + Table(5, 0, 0), false,
         0, 0, 0},
        {"chunk past the end", kHeader + "free" + Big(1000, 8) + Table(5, 0, 0), false, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.bytes);
        CafPacketTable table;
        // ASSERT ends the test at the first case whose result is wrong, so a table that was never
        // filled is never compared.
        ASSERT_EQ(ReadCafPacketTable(in, table), c.found);
        if (!c.found)
            continue;
        EXPECT_EQ(table.validFrames, c.valid);
        EXPECT_EQ(table.primingFrames, c.priming);
        EXPECT_EQ(table.remainderFrames, c.remainder);
    }
}

} // namespace
