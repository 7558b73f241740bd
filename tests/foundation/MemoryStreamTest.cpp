/*
 * Tests MemoryStream through its buffer, length and capacity fields and its IStream methods. Fill
 * hands a new[] block to the stream through SetData, which replaces the contents and rewinds to 0.
 * The cases check that writes insert at the position instead of overwriting, how capacity follows
 * the contents, and that reads and seeks stay within length even when a 32-bit sum would wrap.
 * They also check that ReadString finds the NUL in the buffer and gives the same results as a
 * byte-by-byte read.
 */
#include "foundation/MemoryStream.h"

#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

using Mox::MemoryStream;

namespace {

// A stream whose contents are `text`, handed over through SetData.
void Fill(MemoryStream& stream, const std::string& text)
{
    // Fill does not free the block after handing it over. An empty text gives a zero-length new[]
    // block.
    char* bytes = new char[text.size()];
    std::memcpy(bytes, text.data(), text.size());
    stream.SetData(bytes, static_cast<unsigned int>(text.size()));
}

std::string Contents(const MemoryStream& stream)
{
    return std::string(stream.buffer, stream.length);
}

} // namespace

TEST(MemoryStream, StartsEmptyAndRefusesEveryPosition)
{
    MemoryStream stream;
    EXPECT_NE(stream.buffer, nullptr);
    EXPECT_EQ(stream.length, 0u);
    EXPECT_EQ(stream.capacity, 1u);
    EXPECT_EQ(stream.GetPosition(), 0u);
    // With no bytes even position 0 is refused, the same rule that refuses position == length in
    // SetPositionRefusesTheEnd.
    EXPECT_FALSE(stream.SetPosition(0));
    char byte = 'z';
    EXPECT_FALSE(stream.Read(&byte, 1));
    EXPECT_EQ(byte, 'z');
}

TEST(MemoryStream, WriteInsertsAtPosition)
{
    struct Case
    {
        const char* initial;
        unsigned int position;
        const char* inserted;
        const char* expected;
        unsigned int positionAfter;
    };
    // For example, "XY" written at 2 in "abcd" gives "abXYcd" and moves the position past the
    // insert, to 4. An empty insert changes neither the bytes nor the position.
    const Case cases[] = {
        {"abcd", 2, "XY", "abXYcd", 4},
        {"abcd", 0, "XY", "XYabcd", 2},
        {"abcd", 3, "X", "abcXd", 4},
        {"abcd", 1, "", "abcd", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.initial << " at " << c.position << " + " << c.inserted);
        MemoryStream stream;
        Fill(stream, c.initial);
        ASSERT_TRUE(stream.SetPosition(c.position));
        EXPECT_TRUE(stream.Write(c.inserted, static_cast<unsigned int>(strlen(c.inserted))));
        EXPECT_EQ(Contents(stream), c.expected);
        EXPECT_EQ(stream.GetPosition(), c.positionAfter);
        EXPECT_GE(stream.capacity, stream.length);
    }
}

TEST(MemoryStream, SequentialWritesAppendAndReadBack)
{
    MemoryStream stream;
    EXPECT_TRUE(stream.Write("a", 1)); // fits the initial one-byte block
    EXPECT_TRUE(stream.WriteUInt(258));
    EXPECT_TRUE(stream.WriteString("hi"));
    // 1 + 4 + 3 = 8 bytes: 'a', then 258 as 2, 1, 0, 0, then "hi" and its NUL.
    EXPECT_EQ(Contents(stream), std::string("a\x02\x01\0\0hi\0", 8));
    EXPECT_EQ(stream.capacity, 8u); // grown to exactly what it holds
    EXPECT_EQ(stream.GetPosition(), 8u);

    ASSERT_TRUE(stream.SetPosition(1));
    unsigned int number = 0;
    Mox::CString text;
    EXPECT_TRUE(stream.ReadUInt(number));
    EXPECT_TRUE(stream.ReadString(text));
    EXPECT_EQ(number, 258u);
    EXPECT_STREQ(text.data, "hi");
}

TEST(MemoryStream, ReadStaysWithinLength)
{
    struct Case
    {
        unsigned int position;
        unsigned int count;
        bool ok;
    };
    // With length 4 a read must fit within position + count ≤ 4. Each UINT_MAX row sums to 2^32,
    // which wraps to 0 in unsigned int, so a check on the wrapped sum would pass all three. A
    // refused read leaves both out and the position unchanged.
    const Case cases[] = {
        {0, 4, true},
        {3, 1, true},
        {3, 2, false},
        {0, 5, false},
        {1, UINT_MAX, false},
        {3, UINT_MAX - 2, false}, // position + count wraps to 0
        {2, UINT_MAX - 1, false},
        {0, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "position " << c.position << ", count " << c.count);
        MemoryStream stream;
        Fill(stream, "abcd");
        ASSERT_TRUE(stream.SetPosition(c.position));
        char out[4] = {'.', '.', '.', '.'};
        EXPECT_EQ(stream.Read(out, c.count), c.ok);
        if (c.ok)
        {
            EXPECT_EQ(std::string(out, c.count), std::string("abcd").substr(c.position, c.count));
            EXPECT_EQ(stream.GetPosition(), c.position + c.count);
        }
        else
        {
            EXPECT_EQ(std::string(out, 4), "....");
            EXPECT_EQ(stream.GetPosition(), c.position);
        }
    }
}

TEST(MemoryStream, SetPositionRefusesTheEnd)
{
    struct Case
    {
        unsigned int position;
        bool ok;
    };
    // Position 3 is the last byte, and 4, the end itself, is refused. A refused seek keeps
    // position 2 from the earlier read.
    const Case cases[] = {{0, true}, {3, true}, {4, false}, {UINT_MAX, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position);
        MemoryStream stream;
        Fill(stream, "abcd");
        char skip[2];
        ASSERT_TRUE(stream.Read(skip, 2));
        EXPECT_EQ(stream.SetPosition(c.position), c.ok);
        EXPECT_EQ(stream.GetPosition(), c.ok ? c.position : 2u);
    }
}

TEST(MemoryStream, SetDataReplacesContentsAndRewinds)
{
    MemoryStream stream;
    EXPECT_TRUE(stream.Write("old bytes", 9));
    Fill(stream, "new");
    EXPECT_EQ(Contents(stream), "new");
    // The 9 old bytes are gone, and capacity equals the 3 handed over.
    EXPECT_EQ(stream.capacity, 3u);
    EXPECT_EQ(stream.GetPosition(), 0u);

    // The next write must grow the handed-over block, not write past it.
    EXPECT_TRUE(stream.Write("!", 1));
    // The write at position 0 inserts before "new".
    EXPECT_EQ(Contents(stream), "!new");
}

TEST(MemoryStream, WriteRefusesLengthsBeyond32Bits)
{
    MemoryStream stream;
    Fill(stream, "abcd");
    const char source[4] = {};
    // The count is refused before any byte of source is touched.
    EXPECT_FALSE(stream.Write(source, UINT_MAX - 3));
    EXPECT_FALSE(stream.Write(source, UINT_MAX));
    EXPECT_EQ(Contents(stream), "abcd");
    EXPECT_EQ(stream.GetPosition(), 0u);
}

// Found in the buffer at once, with what a read byte by byte gives: the text, the NUL
// consumed, and on a missing NUL every byte left.
TEST(MemoryStream, ReadStringFindsTheTerminatorInTheBuffer)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        unsigned int start;
        bool ok;
        const char* text;
        unsigned int positionAfter;
    };
    // "from the position" starts at 3, reads "cd" and ends at 6, past its NUL. The missing-NUL
    // case starts at 1, keeps "ab" and ends at 3, the end of the data.
    const Case cases[] = {
        {"empty string", std::string(1, '\0'), 0, true, "", 1},
        {"stops at the first NUL", std::string("ab\0c\0", 5), 0, true, "ab", 3},
        {"from the position", std::string("ab\0cd\0", 6), 3, true, "cd", 6},
        {"high bytes kept", std::string("\x80\xff\0", 3), 0, true, "\x80\xff", 3},
        {"at the end of the data", "", 0, false, "", 0},
        {"end before the NUL keeps what was read", "xab", 1, false, "ab", 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MemoryStream stream;
        Fill(stream, c.bytes);
        // With no data even SetPosition(0) fails, so the seek is made only for a non-zero start.
        if (c.start > 0)
        {
            ASSERT_TRUE(stream.SetPosition(c.start));
        }
        Mox::CString out("previous");
        EXPECT_EQ(stream.ReadString(out), c.ok);
        EXPECT_STREQ(out.data, c.text);
        EXPECT_EQ(out.length, strlen(c.text));
        EXPECT_EQ(stream.GetPosition(), c.positionAfter);
    }
}
