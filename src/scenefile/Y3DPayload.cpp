#include "scenefile/Y3DPayload.h"

#include "foundation/IStream.h"

#include <algorithm>
#include <climits>
#include <string>

namespace Mox {

bool Y3DPayload::ReadU8(uint8_t& value)
{
    return ReadBytes(&value, 1);
}

bool Y3DPayload::ReadI8(int8_t& value)
{
    return ReadBytes(&value, 1);
}

bool Y3DPayload::ReadU16(uint16_t& value)
{
    unsigned short read;
    if (left_ < 2 || !stream_->ReadUShort(read))
        return false;
    left_ -= 2;
    value = read;
    return true;
}

bool Y3DPayload::ReadI16(int16_t& value)
{
    short read;
    if (left_ < 2 || !stream_->ReadShort(read))
        return false;
    left_ -= 2;
    value = read;
    return true;
}

bool Y3DPayload::ReadU32(uint32_t& value)
{
    unsigned int read;
    if (left_ < 4 || !stream_->ReadUInt(read))
        return false;
    left_ -= 4;
    value = read;
    return true;
}

bool Y3DPayload::ReadI32(int32_t& value)
{
    int read;
    if (left_ < 4 || !stream_->ReadInt(read))
        return false;
    left_ -= 4;
    value = read;
    return true;
}

bool Y3DPayload::ReadF32(float& value)
{
    float read;
    if (left_ < 4 || !stream_->ReadFloat(read))
        return false;
    left_ -= 4;
    value = read;
    return true;
}

bool Y3DPayload::ReadString(CString& value)
{
    // Collected whole and set once: appending byte by byte to a CString would cost the
    // square of a long name's length.
    std::string bytes;
    char byte;
    while (left_ > 0 && stream_->Read(&byte, 1))
    {
        --left_;
        if (byte == '\0')
        {
            value.Set(bytes.data(), static_cast<unsigned int>(bytes.size()));
            return true;
        }
        if (bytes.size() == UINT_MAX - 1)
            return false;
        bytes.push_back(byte);
    }
    return false;
}

bool Y3DPayload::ReadBytes(void* out, uint64_t count)
{
    if (count > left_)
        return false;
    // IStream counts in 32 bits; a payload never holds more, but step anyway.
    char* cursor = static_cast<char*>(out);
    for (uint64_t done = 0; done < count;)
    {
        const unsigned int step = unsigned(std::min<uint64_t>(count - done, UINT_MAX));
        if (!stream_->Read(cursor + done, step))
            return false;
        done += step;
        left_ -= step;
    }
    return true;
}

bool Y3DPayload::Skip(uint64_t count)
{
    if (count > left_)
        return false;
    char scratch[4096];
    while (count > 0)
    {
        const uint64_t step = std::min<uint64_t>(count, sizeof(scratch));
        if (!ReadBytes(scratch, step))
            return false;
        count -= step;
    }
    return true;
}

bool Y3DPayload::Holds(uint64_t count, uint64_t itemBytes) const
{
    // Divide, don't multiply: a hostile count times a hostile size overflows even 64 bits.
    return itemBytes == 0 || count <= left_ / itemBytes;
}

} // namespace Mox
