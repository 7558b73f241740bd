#include "foundation/CString.h"
#include <cstdio>
#include <cstring>

namespace Mox {

namespace {

// Lengths are summed in 64 bits: a 32-bit sum of two long texts wraps into a
// short block that the copies then overrun.
bool FitsLength(uint64_t bytes)
{
    if (bytes <= UINT32_MAX)
        return true;
    std::printf("ERROR: string of %llu bytes refused (limit %llu)\n",
                static_cast<unsigned long long>(bytes),
                static_cast<unsigned long long>(UINT32_MAX));
    return false;
}

// The buffer holds the terminator too, so its size is taken wide as well.
char* NewBuffer(uint32_t length)
{
    char* buffer = new char[size_t(length) + 1];
    buffer[length] = 0;
    return buffer;
}

} // namespace

CString::CString() : length(0), data(new char[1])
{
    data[0] = 0;
}

CString::CString(const char* text) : length(0), data(nullptr)
{
    // A text too long for the length field leaves the empty string.
    const size_t textLength = std::strlen(text);
    if (FitsLength(textLength))
        length = uint32_t(textLength);
    data = NewBuffer(length);
    std::memcpy(data, text, length);
}

CString::CString(const CString& other) : length(other.length), data(NewBuffer(other.length))
{
    std::memcpy(data, other.data, length);
}

CString::~CString()
{
    delete[] data;
}

CString& CString::operator=(const CString& other)
{
    if (&other != this)
        Set(other.data, other.length);
    return *this;
}

void CString::Set(const char* text)
{
    const size_t textLength = std::strlen(text);
    if (FitsLength(textLength))
        Set(text, uint32_t(textLength));
}

void CString::Set(const char* bytes, unsigned int count)
{
    Assign(bytes, count, nullptr, 0);
}

void CString::Add(char c)
{
    Assign(data, length, &c, 1);
}

void CString::Add(const char* text)
{
    Assign(data, length, text, std::strlen(text));
}

void CString::Add(const CString& other)
{
    Assign(data, length, other.data, other.length);
}

bool CString::IsEqual(const CString& other) const
{
    return std::strcmp(data, other.data) == 0;
}

bool CString::IsEqual(const char* text) const
{
    return std::strcmp(data, text) == 0;
}

bool CString::StartsWith(const char* prefix) const
{
    const size_t prefixLength = std::strlen(prefix);
    return prefixLength <= length && std::memcmp(data, prefix, prefixLength) == 0;
}

bool CString::EndsWith(const char* suffix) const
{
    const size_t suffixLength = std::strlen(suffix);
    return suffixLength <= length &&
           std::memcmp(data + length - suffixLength, suffix, suffixLength) == 0;
}

CString CString::Substring(unsigned int start, unsigned int count) const
{
    // Compare against what remains: start + count can wrap.
    if (start >= length)
        count = 0;
    else if (count > length - start)
        count = length - start;
    CString result;
    if (count > 0)
        result.Set(data + start, count);
    return result;
}

CString CString::Strip(char c) const
{
    uint32_t first = 0;
    while (first < length && data[first] == c)
        ++first;
    uint32_t end = length;
    while (end > first && data[end - 1] == c)
        --end;
    CString result;
    result.Set(data + first, end - first);
    return result;
}

void CString::Split(Array<CString, false, false>& out, char delimiter) const
{
    // Work from a copy: this string may sit in `out`, whose growth frees it.
    const CString text(*this);
    Array<uint32_t, true, false> delimiters;
    for (uint32_t index = 0; index < text.length; ++index)
    {
        if (text.data[index] == delimiter)
            delimiters.Add(index);
    }
    if (delimiters.length == 0)
    {
        out.Add(text);
        return;
    }
    uint32_t pieceStart = 0;
    for (uint32_t index = 0; index < delimiters.length; ++index)
    {
        const uint32_t pieceEnd = delimiters.data[index];
        if (pieceEnd > pieceStart)
            out.Add(text.Substring(pieceStart, pieceEnd - pieceStart));
        pieceStart = pieceEnd + 1;
    }
    if (pieceStart < text.length)
        out.Add(text.Substring(pieceStart, text.length - pieceStart));
}

bool CString::TryParse(float& value) const
{
    uint32_t dot = length;
    for (uint32_t index = 0; index < length; ++index)
    {
        if (data[index] == '.')
            dot = index;
        else if (data[index] < '0' || data[index] > '9')
            return false;
    }
    // Zero digits are skipped: they add nothing, and a long run of leading
    // zeros would otherwise meet an infinite factor and give 0 * inf = NaN.
    // Dots before the last one are skipped too, so "1.2.5" reads as 12.5.
    float result = 0.0f;
    float factor = 1.0f;
    for (uint32_t index = dot; index-- > 0;)
    {
        if (data[index] == '.')
            continue;
        const int digit = data[index] - '0';
        if (digit != 0)
            result += float(digit) * factor;
        factor *= 10.0f;
    }
    factor = 0.1f;
    for (uint32_t index = dot + 1; index < length; ++index)
    {
        const int digit = data[index] - '0';
        if (digit != 0)
            result += float(digit) * factor;
        factor *= 0.1f;
    }
    value = result;
    return true;
}

void CString::Assign(const char* head, uint32_t headLength, const char* tail, size_t tailLength)
{
    // A tail comes from strlen at most, so the 64-bit sum cannot wrap.
    const uint64_t joinedLength = uint64_t(headLength) + tailLength;
    if (!FitsLength(joinedLength))
        return;
    char* joined = NewBuffer(uint32_t(joinedLength));
    if (headLength > 0)
        std::memcpy(joined, head, headLength);
    if (tailLength > 0)
        std::memcpy(joined + headLength, tail, tailLength);
    delete[] data;
    data = joined;
    length = uint32_t(joinedLength);
}

} // namespace Mox
