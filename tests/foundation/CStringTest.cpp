/*
 * Tests for CString, a byte string with public data and length fields. After most edits the tests
 * check that a NUL follows the text, and that bytes after an inner NUL are kept. The cases cover
 * deep copies, edits whose argument points into the string's own buffer, affix checks, Substring
 * clamping against unsigned wraparound, Strip, Split into an Array of CStrings, TryParse of
 * unsigned decimals, and Add refusing joins whose length would not fit in 32 bits. Text and Joined
 * turn results into std::string so that expectations are plain literals.
 */
#include "foundation/CString.h"
#include <climits>
#include <gtest/gtest.h>
#include <string>

namespace {

using Mox::CString;
using Strings = Mox::Array<CString, false, false>;

std::string Text(const CString& s)
{
    // Built from data and length rather than from the terminator, so inner NUL bytes and the bytes
    // after them are kept.
    return std::string(s.data, s.length);
}

std::string Joined(const Strings& pieces)
{
    std::string joined;
    for (uint32_t index = 0; index < pieces.length; ++index)
        joined += "[" + Text(pieces.data[index]) + "]";
    return joined;
}

TEST(CString, EmptyStringOwnsTerminator)
{
    // Both a default string and one made from empty text point at a buffer holding just the
    // terminator, and CharAt(0) returns that NUL.
    const CString empty;
    EXPECT_EQ(empty.length, 0u);
    ASSERT_NE(empty.data, nullptr);
    EXPECT_EQ(empty.data[0], '\0');
    EXPECT_EQ(empty.CharAt(0), '\0');

    const CString fromEmptyText("");
    EXPECT_EQ(fromEmptyText.Length(), 0u);
    ASSERT_NE(fromEmptyText.Data(), nullptr);
    EXPECT_EQ(fromEmptyText.Data()[0], '\0');
}

TEST(CString, CopiesAreDeep)
{
    CString original("abc");
    const CString& constOriginal = original;
    CString copy(constOriginal);
    CString fromMutable(original);
    CString assigned;
    assigned = original;
    // Changing the original after copying would show zz in any copy that shared its buffer.
    original.Set("zz");
    for (const CString* s : {&copy, &fromMutable, &assigned})
    {
        EXPECT_EQ(Text(*s), "abc");
        EXPECT_NE(s->data, original.data);
        EXPECT_EQ(s->data[s->length], '\0');
    }
    EXPECT_EQ(Text(original), "zz");
}

TEST(CString, CopyKeepsBytesAfterInnerNul)
{
    CString withNul;
    // The explicit count takes all three bytes, inner NUL included, and the copies must keep the b
    // after it.
    withNul.Set("a\0b", 3);
    ASSERT_EQ(withNul.length, 3u);
    EXPECT_EQ(withNul.data[3], '\0');
    const CString copy(withNul);
    EXPECT_EQ(Text(copy), std::string("a\0b", 3));
    CString assigned;
    assigned = withNul;
    EXPECT_EQ(Text(assigned), std::string("a\0b", 3));
}

TEST(CString, SelfAliasingEditsKeepValidText)
{
    CString assignedToItself("ab");
    CString& alias = assignedToItself;
    assignedToItself = alias;
    EXPECT_EQ(Text(assignedToItself), "ab");

    CString addedToItself("ab");
    // The source is the very buffer that grows from 2 to 4 bytes, yet both copies of ab must
    // arrive.
    addedToItself.Add(addedToItself);
    EXPECT_EQ(Text(addedToItself), "abab");

    CString ownBufferAdded("ab");
    ownBufferAdded.Add(ownBufferAdded.data);
    EXPECT_EQ(Text(ownBufferAdded), "abab");

    CString tailSet("hello world");
    // The new text starts six bytes inside the old buffer.
    tailSet.Set(tailSet.data + 6);
    EXPECT_EQ(Text(tailSet), "world");

    CString prefixSet("hello");
    // A prefix of its own buffer with a count: the result is cut at 2 and terminated there.
    prefixSet.Set(prefixSet.data, 2);
    EXPECT_EQ(Text(prefixSet), "he");
    EXPECT_EQ(prefixSet.data[2], '\0');
}

TEST(CString, AddAppends)
{
    CString s;
    s.Add('a');
    s.Add("bc");
    s.Add(CString("de"));
    s.Add("");
    s.Add(CString());
    EXPECT_EQ(Text(s), "abcde");
    EXPECT_EQ(s.data[5], '\0');
    EXPECT_EQ(s.CharAt(4), 'e');
    // The char* conversion yields the same pointer as Data().
    EXPECT_EQ(static_cast<char*>(s), s.Data());
}

TEST(CString, IsEqualComparesBytes)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool equal;
    };
    // Comparison is byte by byte and case-sensitive, and a string that is a prefix of the other is
    // not equal to it.
    const Case cases[] = {{"ab", "ab", true}, {"ab", "abc", false}, {"abc", "ab", false},
                          {"", "", true},     {"", "a", false},     {"Ab", "ab", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "'" << c.a << "' vs '" << c.b << "'");
        const CString a(c.a);
        const CString b(c.b);
        EXPECT_EQ(a.IsEqual(b), c.equal);
        EXPECT_EQ(a.IsEqual(c.b), c.equal);
    }
}

TEST(CString, StartsWithAndEndsWith)
{
    struct Case
    {
        const char* text;
        const char* affix;
        bool starts;
        bool ends;
    };
    // An empty affix matches at both ends, even of an empty string, while an affix longer than the
    // text matches at neither end.
    const Case cases[] = {
        {"abcd", "", true, true},      {"", "", true, true},        {"bcd", "abcd", false, false},
        {"abcd", "ab", true, false},   {"abcd", "cd", false, true}, {"abcd", "abcd", true, true},
        {"abc", "abcd", false, false}, {"", "a", false, false},     {"aXa", "a", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "'" << c.text << "' with '" << c.affix << "'");
        const CString text(c.text);
        EXPECT_EQ(text.StartsWith(c.affix), c.starts);
        EXPECT_EQ(text.EndsWith(c.affix), c.ends);
    }
}

TEST(CString, SubstringClampsWithoutWrapping)
{
    struct Case
    {
        unsigned int start;
        unsigned int count;
        const char* expected;
    };
    // From abcdef, a start at or past 6 or a count of 0 gives empty text, and a span running past
    // the end is cut there: start 2 with count 100 gives cdef.
    const Case cases[] = {
        {2, 100, "cdef"},
        {10, 3, ""},
        {0, 0, ""},
        {0, 6, "abcdef"},
        {1, 2, "bc"},
        {6, 1, ""},
        {5, 1, "f"},
        // start + count wraps to a small number; the clamp must still apply.
        {2, UINT_MAX - 1, "cdef"},
        {2, UINT_MAX, "cdef"},
        {UINT_MAX, UINT_MAX, ""},
    };
    const CString source("abcdef");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " count " << c.count);
        const CString piece = source.Substring(c.start, c.count);
        EXPECT_EQ(Text(piece), c.expected);
        EXPECT_EQ(piece.data[piece.length], '\0');
    }
    // Substring leaves the source unchanged.
    EXPECT_EQ(Text(source), "abcdef");
}

TEST(CString, StripRemovesOnlyOuterRunsOfTheByte)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // Only leading and trailing runs of x go, while inner x and other bytes stay, so " a x" loses
    // just its last byte.
    const Case cases[] = {{"xxaxbxx", "axb"}, {"xxxx", ""}, {"", ""},    {"x", ""},
                          {"abc", "abc"},     {"xa", "a"},  {"ax", "a"}, {" a x", " a "}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const CString stripped = CString(c.text).Strip('x');
        EXPECT_EQ(Text(stripped), c.expected);
        EXPECT_EQ(stripped.data[stripped.length], '\0');
    }
}

TEST(CString, SplitAppendsNonEmptyPieces)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // Empty pieces before, between or after commas are dropped and a string of only commas gives
    // none, but the empty string gives one empty piece.
    const Case cases[] = {
        {"a,,b,", "[a][b]"},
        {"abc", "[abc]"},
        {"", "[]"},
        {",,,", ""},
        {",a", "[a]"},
        {"a,b", "[a][b]"},
        {"ab,,cd,e", "[ab][cd][e]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Strings pieces;
        CString(c.text).Split(pieces, ',');
        EXPECT_EQ(Joined(pieces), c.expected);
    }
}

TEST(CString, SplitKeepsEarlierResults)
{
    Strings pieces;
    // Split appends to the array it is given rather than clearing it first.
    CString("a,b").Split(pieces, ',');
    CString("c").Split(pieces, ',');
    CString(",d,").Split(pieces, ',');
    EXPECT_EQ(Joined(pieces), "[a][b][c][d]");
}

TEST(CString, SplitOfAnElementIntoItsOwnArray)
{
    // The growth of the output frees the block the source string lives in.
    Strings pieces;
    pieces.Add(CString("x,y,z"));
    // The source stays as the first element, with its three pieces appended after it.
    pieces.data[0].Split(pieces, ',');
    EXPECT_EQ(Joined(pieces), "[x,y,z][x][y][z]");
}

TEST(CString, TryParseReadsUnsignedDecimals)
{
    struct Case
    {
        const char* text;
        float expected;
    };
    // Empty text and a lone dot both give 0, and 1.2.5 gives 12.5 rather than a refusal.
    const Case cases[] = {
        {"12.5", 12.5f},
        {"007", 7.0f},
        {"5.", 5.0f},
        {".5", 0.5f},
        {"", 0.0f},
        {".", 0.0f},
        {"0.25", 0.25f},
        {"3", 3.0f},
        {"1.2.5", 12.5f},
        // More leading zeros than a float factor can reach without overflow.
        {"00000000000000000000000000000000000000000001", 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Starts at -1 so that a parse that left the value untouched fails the check.
        float value = -1.0f;
        EXPECT_TRUE(CString(c.text).TryParse(value));
        EXPECT_FLOAT_EQ(value, c.expected);
    }
}

TEST(CString, TryParseRefusesOtherBytesAndKeepsValue)
{
    // Exponents, signs, a comma, spaces on either side and a byte above 0x7F are all refused.
    const char* const refused[] = {"1e3", "-2", "1,5", " 1", "1 ", "+1", "\xB5"};
    for (const char* text : refused)
    {
        SCOPED_TRACE(text);
        float value = 42.0f;
        EXPECT_FALSE(CString(text).TryParse(value));
        EXPECT_EQ(value, 42.0f);
    }
}

// The length fields below claim gigabytes over a buffer of a few bytes: a
// refused join reads and writes nothing, so none of those bytes are touched,
// while a join whose sum wrapped in 32 bits would copy them into a tiny block.
TEST(CString, JoinTooLongForTheLengthIsRefusedUnchanged)
{
    struct Case
    {
        const char* name;
        uint32_t claimedLength;
        uint32_t otherClaimedLength; // 0: append the text "tail" instead
        bool addChar;
    };
    // Each sum reaches exactly 2^32: UINT32_MAX + 1, UINT32_MAX - 3 + 4, 0x80000000 twice, and
    // 0xC0000000 + 0x40000000. In 32 bits each would wrap to 0.
    const Case cases[] = {
        {"one byte onto a full string", UINT32_MAX, 0, true},
        {"text just past the limit", UINT32_MAX - 3, 0, false},
        {"two 2 GiB strings", 0x80000000u, 0x80000000u, false},
        {"a 3 GiB and a 1 GiB string", 0xC0000000u, 0x40000000u, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CString joined("ab");
        CString other("cd");
        // Kept to show that the refused join replaced no buffer.
        char* const buffer = joined.data;
        // Only the length field is forged; the buffer still holds ab and its NUL, which the checks
        // read after the refusal.
        joined.length = c.claimedLength;
        if (c.otherClaimedLength != 0)
            other.length = c.otherClaimedLength;

        testing::internal::CaptureStdout();
        if (c.addChar)
            joined.Add('x');
        else if (c.otherClaimedLength != 0)
            joined.Add(other);
        else
            joined.Add("tail");
        const std::string printed = testing::internal::GetCapturedStdout();

        EXPECT_EQ(joined.length, c.claimedLength);
        EXPECT_EQ(joined.data, buffer);
        EXPECT_EQ(std::string(joined.data), "ab");
        // A refusal is reported on standard output in a message holding both of these fragments.
        EXPECT_NE(printed.find("string of "), std::string::npos) << printed;
        EXPECT_NE(printed.find(" bytes refused"), std::string::npos) << printed;
        // Restores the true lengths of the two-byte buffers before the strings go out of scope.
        joined.length = 2;
        other.length = 2;
    }
}

TEST(CString, JoinUpToTheLimitIsNotRefused)
{
    CString joined("ab");
    testing::internal::CaptureStdout();
    // A small join, even of a string with itself, prints nothing and is applied in full.
    joined.Add(joined);
    joined.Add('c');
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(Text(joined), "ababc");
}

} // namespace
