/*
 * Gives every stream its typed reads and writes on top of the raw Read and Write, so a subclass
 * supplies only those primitives and may override any typed method, as MemoryStream does for
 * ReadString. Each value moves as exactly sizeof(T) bytes, and a string moves as its bytes
 * followed by one NUL.
 */
#include "foundation/IStream.h"
#include "foundation/StoredValue.h"

#include <cstring>
#include <string>

namespace Mox {

// Every typed read and write moves sizeof(T) bytes, so the stored format holds only while these
// widths do; a build where they differ stops here.
static_assert(sizeof(short) == 2 && sizeof(int) == 4 && sizeof(long long) == 8 &&
                  sizeof(float) == 4,
              "stored value sizes are fixed");

namespace {

template <typename T> bool ReadValue(IStream& stream, T& value)
{
    // ReadStoredValue gets a callback that pulls `size` bytes from this stream; turning those
    // bytes into the value is left to it.
    return ReadStoredValue(
        value, [&stream](char* bytes, unsigned size) { return stream.Read(bytes, size); });
}

template <typename T> bool WriteValue(IStream& stream, T value)
{
    char bytes[sizeof(T)];
    // memcpy rather than a pointer cast, so the value's bytes go out in the host's memory order
    // without an aliasing question.
    std::memcpy(bytes, &value, sizeof(T));
    return stream.Write(bytes, sizeof(T));
}

} // namespace

bool IStream::ReadByte(char& value)
{
    return ReadValue(*this, value);
}

bool IStream::ReadUByte(unsigned char& value)
{
    return ReadValue(*this, value);
}

bool IStream::ReadShort(short& value)
{
    return ReadValue(*this, value);
}

bool IStream::ReadUShort(unsigned short& value)
{
    return ReadValue(*this, value);
}

bool IStream::ReadInt(int& value)
{
    return ReadValue(*this, value);
}

bool IStream::ReadUInt(unsigned int& value)
{
    return ReadValue(*this, value);
}

bool IStream::ReadLong(long long& value)
{
    return ReadValue(*this, value);
}

bool IStream::ReadULong(unsigned long long& value)
{
    return ReadValue(*this, value);
}

bool IStream::ReadFloat(float& value)
{
    return ReadValue(*this, value);
}

bool IStream::ReadString(CString& out)
{
    // Gathered whole and set once: appending to the string byte by byte would copy it at
    // every byte.
    std::string bytes;
    char byte;
    bool terminated = false;
    while (Read(&byte, 1))
    {
        if (byte == '\0')
        {
            terminated = true;
            break;
        }
        // A text longer than a CString can count cannot be a real one.
        if (bytes.size() == kMaxStringBytes)
            break;
        bytes.push_back(byte);
    }
    out.Set(bytes.data(), unsigned(bytes.size()));
    // False when the stream ends, or the cap is reached, before a NUL; e.g. "ab" followed by the
    // end of the stream leaves out as "ab" and returns false.
    return terminated;
}

bool IStream::WriteByte(char value)
{
    return WriteValue(*this, value);
}

bool IStream::WriteUByte(unsigned char value)
{
    return WriteValue(*this, value);
}

bool IStream::WriteShort(short value)
{
    return WriteValue(*this, value);
}

bool IStream::WriteUShort(unsigned short value)
{
    return WriteValue(*this, value);
}

bool IStream::WriteInt(int value)
{
    return WriteValue(*this, value);
}

bool IStream::WriteUInt(unsigned int value)
{
    return WriteValue(*this, value);
}

bool IStream::WriteLong(long long value)
{
    return WriteValue(*this, value);
}

bool IStream::WriteULong(unsigned long long value)
{
    return WriteValue(*this, value);
}

bool IStream::WriteFloat(float value)
{
    return WriteValue(*this, value);
}

bool IStream::WriteString(char const* text)
{
    for (char const* cursor = text;; ++cursor)
    {
        // The NUL test comes after the write, so the terminator goes out too: "hi" is three bytes
        // and an empty text one. A failed write stops at once, leaving the bytes before it
        // written.
        if (!Write(cursor, 1))
            return false;
        if (*cursor == '\0')
            return true;
    }
}

} // namespace Mox
