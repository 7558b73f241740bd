/*
 * Tests the typed and string helpers of IStream against VectorStream, an in-memory IStream that
 * supplies only Write, Read, GetPosition and SetPosition over a byte vector. The typed cases check
 * the exact little-endian bytes of each value and read the value back. The other cases check that
 * a read one byte short leaves the target unchanged, that WriteString emits the terminating NUL
 * and stops at the first refused write, and how ReadString handles NULs, high bytes and running
 * out of data.
 */
#include "foundation/IStream.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

using Mox::CString;
using Mox::IStream;

namespace {

// Appends writes to a byte vector that refuses to grow past `limit`; reads from the front.
class VectorStream : public IStream
{
public:
    explicit VectorStream(std::vector<unsigned char> initial = {}, size_t limit = SIZE_MAX)
        : bytes(std::move(initial)), limit_(limit)
    {}

    bool Write(char const* data, unsigned int n) override
    {
        // limit_ - bytes.size() is the room left, and comparing against it avoids computing
        // bytes.size() + n, which could overflow when the limit is SIZE_MAX. With a limit of 2 and
        // 2 bytes held the room is 0, so any non-empty write fails and appends nothing.
        if (n > limit_ - bytes.size())
            return false;
        bytes.insert(bytes.end(), data, data + n);
        return true;
    }

    bool Read(char* out, unsigned int n) override
    {
        // Reads are all or nothing: a read that would pass the end copies nothing and leaves
        // readPosition where it was.
        if (n > bytes.size() - readPosition)
            return false;
        std::copy_n(bytes.begin() + readPosition, n, out);
        readPosition += n;
        return true;
    }

    unsigned int GetPosition() override { return readPosition; }

    bool SetPosition(unsigned int position) override
    {
        readPosition = position;
        return true;
    }

    // Public, so tests inspect the written bytes and the read position directly.
    std::vector<unsigned char> bytes;
    unsigned int readPosition = 0;

private:
    size_t limit_;
};

// One typed value: how to write it, the bytes it must become, and a check that it reads back.
struct TypedCase
{
    const char* name;
    std::function<bool(IStream&)> write;
    std::vector<unsigned char> bytes;
    std::function<void(IStream&)> readBack;
};

// Both lambdas capture the value and the member pointers by copy, so each TypedCase stays usable
// after Typed returns.
template <typename T>
TypedCase Typed(const char* name, bool (IStream::*write)(T), bool (IStream::*read)(T&), T value,
                std::vector<unsigned char> bytes)
{
    return {name, [=](IStream& stream) { return (stream.*write)(value); }, std::move(bytes),
            [=](IStream& stream) {
                T readValue{};
                EXPECT_TRUE((stream.*read)(readValue));
                EXPECT_EQ(readValue, value);
            }};
}

} // namespace

TEST(IStream, TypedValuesAreLittleEndianAndReadBack)
{
    // Bytes are lowest first. For example, 258 is 0x00000102, giving 2, 1, 0, 0, and -2 as a
    // 16-bit two's complement value is 0xFFFE, giving 254, 255. 1.0f has the bits 0x3F800000,
    // giving 0, 0, 0x80, 0x3F.
    const TypedCase cases[] = {
        Typed<char>("Byte", &IStream::WriteByte, &IStream::ReadByte, -1, {255}),
        Typed<unsigned char>("UByte", &IStream::WriteUByte, &IStream::ReadUByte, 200, {200}),
        Typed<short>("Short", &IStream::WriteShort, &IStream::ReadShort, -2, {254, 255}),
        Typed<unsigned short>("UShort", &IStream::WriteUShort, &IStream::ReadUShort, 0x1234,
                              {0x34, 0x12}),
        Typed<int>("Int", &IStream::WriteInt, &IStream::ReadInt, -2, {254, 255, 255, 255}),
        Typed<unsigned int>("UInt", &IStream::WriteUInt, &IStream::ReadUInt, 258, {2, 1, 0, 0}),
        Typed<long long>("Long", &IStream::WriteLong, &IStream::ReadLong, -2,
                         {254, 255, 255, 255, 255, 255, 255, 255}),
        Typed<unsigned long long>("ULong", &IStream::WriteULong, &IStream::ReadULong,
                                  0x0102030405060708ull, {8, 7, 6, 5, 4, 3, 2, 1}),
        Typed<float>("Float", &IStream::WriteFloat, &IStream::ReadFloat, 1.0f, {0, 0, 0x80, 0x3f}),
        Typed<float>("NegativeFloat", &IStream::WriteFloat, &IStream::ReadFloat, -2.5f,
                     {0, 0, 0x20, 0xc0}),
    };
    for (const TypedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        VectorStream stream;
        EXPECT_TRUE(c.write(stream));
        EXPECT_EQ(stream.bytes, c.bytes);
        c.readBack(stream);
        // The read back must consume exactly the bytes that were written.
        EXPECT_EQ(stream.readPosition, c.bytes.size());
    }
}

TEST(IStream, TypedReadOneByteShortFailsAndLeavesValue)
{
    // With seven bytes, ReadLong needs 8, ReadInt at position 4 finds 3 of its 4 bytes, and
    // ReadUByte at position 7 finds none. Each fails and leaves 42 in place.
    VectorStream stream({1, 2, 3, 4, 5, 6, 7});
    int intValue = 42;
    long long longValue = 42;
    unsigned char byteValue = 42;

    EXPECT_FALSE(stream.ReadLong(longValue));
    EXPECT_EQ(longValue, 42);
    stream.SetPosition(4);
    EXPECT_FALSE(stream.ReadInt(intValue));
    EXPECT_EQ(intValue, 42);
    stream.SetPosition(7);
    EXPECT_FALSE(stream.ReadUByte(byteValue));
    EXPECT_EQ(byteValue, 42);
}

TEST(IStream, WriteStringWritesTheTerminator)
{
    struct Case
    {
        const char* text;
        std::vector<unsigned char> bytes;
    };
    // The 0xff byte must be written through as text and not taken for the end.
    const Case cases[] = {{"", {0}}, {"ab", {'a', 'b', 0}}, {"\xff", {0xff, 0}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        VectorStream stream;
        EXPECT_TRUE(stream.WriteString(c.text));
        EXPECT_EQ(stream.bytes, c.bytes);
    }
}

TEST(IStream, WriteStringStopsAtFirstFailedWrite)
{
    // A limit of 2 accepts 'a' and 'b', then refuses 'c', so the call fails with 2 bytes written.
    // A limit of 3 fits the text but not the NUL.
    VectorStream stream({}, 2);
    EXPECT_FALSE(stream.WriteString("abc"));
    EXPECT_EQ(stream.bytes, (std::vector<unsigned char>{'a', 'b'}));

    VectorStream exact({}, 3);
    EXPECT_FALSE(exact.WriteString("abc")); // room for the text but not its NUL
}

TEST(IStream, ReadStringCases)
{
    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
        bool ok;
        const char* text;
        unsigned int positionAfter;
    };
    // Each row gives the input, the result, the expected text and the position after the read. On
    // failure out is still replaced with whatever came before the end. Empty input gives "" and
    // leaves the position at 0.
    const Case cases[] = {
        {"empty string", {0}, true, "", 1},
        {"stops at the first NUL", {'a', 'b', 0, 'c', 0}, true, "ab", 3},
        {"high bytes kept", {0x80, 0xff, 0}, true, "\x80\xff", 3},
        {"at the end of the data", {}, false, "", 0},
        {"end before the NUL keeps what was read", {'a', 'b'}, false, "ab", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VectorStream stream(c.bytes);
        CString out("previous");
        EXPECT_EQ(stream.ReadString(out), c.ok);
        EXPECT_STREQ(out.data, c.text);
        // The length must match the text, so ReadString keeps length in step with data.
        EXPECT_EQ(out.length, strlen(c.text));
        EXPECT_EQ(stream.readPosition, c.positionAfter);
    }
}
