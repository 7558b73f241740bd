#pragma once
#include "foundation/CString.h"

#include <climits>

namespace Mox {

// Abstract byte stream with typed little-endian reads and writes and NUL-terminated strings.
class IStream
{
public:
    virtual ~IStream() = default;

    virtual bool Write(char const* bytes, unsigned int n) = 0;
    virtual bool Read(char* out, unsigned int n) = 0;
    virtual unsigned int GetPosition() = 0;
    virtual bool SetPosition(unsigned int position) = 0;

    // A failed typed read leaves its argument untouched.
    virtual bool ReadByte(char& value);
    virtual bool ReadUByte(unsigned char& value);
    virtual bool ReadShort(short& value);
    virtual bool ReadUShort(unsigned short& value);
    virtual bool ReadInt(int& value);
    virtual bool ReadUInt(unsigned int& value);
    virtual bool ReadLong(long long& value);
    virtual bool ReadULong(unsigned long long& value);
    virtual bool ReadFloat(float& value);
    // Reads up to and including a NUL; on failure out keeps the bytes read so far. Streams
    // that hold their bytes in memory find the NUL there instead of reading byte by byte.
    virtual bool ReadString(CString& out);
    // The longest text ReadString takes: one less than a CString can count with its NUL.
    static constexpr unsigned int kMaxStringBytes = UINT_MAX - 1;

    virtual bool WriteByte(char value);
    virtual bool WriteUByte(unsigned char value);
    virtual bool WriteShort(short value);
    virtual bool WriteUShort(unsigned short value);
    virtual bool WriteInt(int value);
    virtual bool WriteUInt(unsigned int value);
    virtual bool WriteLong(long long value);
    virtual bool WriteULong(unsigned long long value);
    virtual bool WriteFloat(float value);
    // Writes text with its terminating NUL.
    virtual bool WriteString(char const* text);
};

} // namespace Mox
