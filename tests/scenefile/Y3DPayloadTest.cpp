#include "scenefile/Y3DPayload.h"

#include "foundation/IStream.h"
#include "foundation/MemoryStream.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using Mox::CString;
using Mox::MemoryStream;
using Mox::Y3DPayload;

namespace {

// A stream that only reads, so the payload over it takes its general path.
class PlainStream : public Mox::IStream
{
public:
    explicit PlainStream(MemoryStream& memory) : memory_(memory) {}
    bool Write(char const*, unsigned int) override { return false; }
    bool Read(char* out, unsigned int n) override { return memory_.Read(out, n); }
    unsigned int GetPosition() override { return memory_.GetPosition(); }
    bool SetPosition(unsigned int position) override { return memory_.SetPosition(position); }

private:
    MemoryStream& memory_;
};

void Fill(MemoryStream& memory, const std::string& bytes)
{
    char* block = new char[bytes.size()];
    std::memcpy(block, bytes.data(), bytes.size());
    memory.SetData(block, unsigned(bytes.size()));
}

// One step of a read sequence and what it gave, written as text to compare.
std::string Step(Y3DPayload& payload, char what)
{
    bool read = false;
    std::string value;
    switch (what)
    {
    case 's':
    {
        CString text;
        read = payload.ReadString(text);
        value = read ? text.Data() : "";
        break;
    }
    case 'z':
        read = payload.SkipString();
        break;
    case 'b':
    {
        uint8_t byte = 0;
        read = payload.ReadU8(byte);
        value = std::to_string(byte);
        break;
    }
    case 'h':
    {
        uint16_t half = 0;
        read = payload.ReadU16(half);
        value = std::to_string(half);
        break;
    }
    case 'w':
    {
        uint32_t word = 0;
        read = payload.ReadU32(word);
        value = std::to_string(word);
        break;
    }
    case 'f':
    {
        float number = 0;
        read = payload.ReadF32(number);
        value = std::to_string(number);
        break;
    }
    case 'k':
        read = payload.Skip(3);
        break;
    }
    return std::string(read ? "+" : "-") + value + "/" + std::to_string(payload.Left());
}

// An inflated record is read straight from its bytes; every sequence of reads gives what
// the same reads through the stream give: values, failures, bytes left, and where the
// stream stands afterwards.
TEST(Y3DPayloadTest, ReadsOverMemoryMatchTheStreamReads)
{
    const std::string floatBytes("\x00\x00\x80\x3f", 4);
    struct Case
    {
        std::string bytes;
        uint64_t length; // the payload's length; may differ from the bytes held
        std::string steps;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {std::string("ab\0cd\0", 6), 6, "sss", {"+ab/3", "+cd/0", "-/0"}},
        {std::string("\x01\x02\x03\x04", 4) + floatBytes + std::string("x\0", 2),
         10,
         "hhfs",
         {"+513/8", "+1027/6", "+1.000000/2", "+x/0"}},
        // A string whose terminator lies past the payload's end, and one past the bytes held.
        {std::string("abc\0", 4), 3, "s", {"-/0"}},
        {std::string("abcd", 4), 9, "sb", {"-/5", "-0/5"}},
        // Strings passed over as they are read.
        {std::string("ab\0cd\0", 6), 6, "zsz", {"+/3", "+cd/0", "-/0"}},
        {std::string("abc\0x", 5), 3, "zb", {"-/0", "-0/0"}},
        {std::string("abcd", 4), 9, "zb", {"-/5", "-0/5"}},
        {std::string("\x05\x06\x07", 3), 3, "wbhb", {"-0/3", "+5/2", "+1798/0", "-0/0"}},
        {std::string("123456", 6), 4, "kbk", {"+/1", "+52/0", "-/0"}},
        {std::string(), 0, "sbhwf", {"-/0", "-0/0", "-0/0", "-0/0", "-0.000000/0"}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.steps + " over " + std::to_string(row.bytes.size()) + " bytes");
        MemoryStream viaStream;
        MemoryStream direct;
        Fill(viaStream, row.bytes);
        Fill(direct, row.bytes);
        PlainStream plain(viaStream);
        Y3DPayload general(plain, row.length);
        Y3DPayload fromMemory(direct, row.length);
        std::vector<std::string> generalSteps;
        std::vector<std::string> memorySteps;
        for (char what : row.steps)
        {
            generalSteps.push_back(Step(general, what));
            memorySteps.push_back(Step(fromMemory, what));
        }
        EXPECT_EQ(generalSteps, row.expected);
        EXPECT_EQ(memorySteps, row.expected);
        EXPECT_EQ(direct.GetPosition(), viaStream.GetPosition());
    }
}

} // namespace
