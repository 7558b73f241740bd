#include "foundation/MemoryStream.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstring>

namespace Mox {

MemoryStream::MemoryStream() : buffer(new char[1]), length(0), capacity(1), position(0)
{}

MemoryStream::~MemoryStream()
{
    delete[] buffer;
}

bool MemoryStream::Write(char const* bytes, unsigned int n)
{
    // The length is 32-bit; refuse what it cannot count rather than wrap.
    if (n > UINT_MAX - length)
        return false;
    if (n == 0)
        return true;
    unsigned int tailLength = length - position;
    if (capacity < length + n)
    {
        // Exactly as large as needed: these streams are written once and then read.
        char* grown = new char[length + n];
        std::memcpy(grown, buffer, position);
        std::memcpy(grown + position, bytes, n);
        std::memcpy(grown + position + n, buffer + position, tailLength);
        delete[] buffer;
        buffer = grown;
        capacity = length + n;
    }
    else
    {
        std::memmove(buffer + position + n, buffer + position, tailLength);
        std::memcpy(buffer + position, bytes, n);
    }
    length += n;
    position += n;
    return true;
}

bool MemoryStream::Read(char* out, unsigned int n)
{
    // Compare with what remains: position + n could wrap on a hostile count.
    if (n > length - position)
        return false;
    if (n > 0)
        std::memcpy(out, buffer + position, n);
    position += n;
    return true;
}

unsigned int MemoryStream::GetPosition()
{
    return position;
}

bool MemoryStream::SetPosition(unsigned int newPosition)
{
    if (newPosition >= length)
        return false;
    position = newPosition;
    return true;
}

bool MemoryStream::ReadString(CString& out)
{
    const char* from = buffer + position;
    const unsigned int left = length - position;
    const void* found = left > 0 ? std::memchr(from, '\0', left) : nullptr;
    // Without a NUL every byte left is read, as a read byte by byte would have.
    const unsigned int textLength =
        found ? unsigned(static_cast<const char*>(found) - from) : std::min(left, kMaxStringBytes);
    out.Set(from, textLength);
    position += textLength + (found ? 1 : 0);
    return found != nullptr;
}

void MemoryStream::SetData(char* bytes, unsigned int n)
{
    assert(bytes != buffer);
    delete[] buffer;
    buffer = bytes;
    length = n;
    capacity = n;
    position = 0;
}

} // namespace Mox
