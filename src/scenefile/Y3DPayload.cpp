#include "scenefile/Y3DPayload.h"

#include "foundation/IStream.h"
#include "foundation/MemoryStream.h"
#include "foundation/StoredValue.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace Mox {

namespace {

template <typename T> bool ReadValue(Y3DPayload& payload, T& value)
{
    return ReadStoredValue(
        value, [&payload](char* bytes, size_t size) { return payload.ReadBytes(bytes, size); });
}

} // namespace

Y3DPayload::Y3DPayload(MemoryStream& memory, uint64_t length)
    : stream_(&memory), memory_(&memory), left_(length)
{}

uint64_t Y3DPayload::MemoryLeft() const
{
    return memory_->position <= memory_->length ? memory_->length - memory_->position : 0;
}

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
    return ReadValue(*this, value);
}

bool Y3DPayload::ReadI16(int16_t& value)
{
    return ReadValue(*this, value);
}

bool Y3DPayload::ReadU32(uint32_t& value)
{
    return ReadValue(*this, value);
}

bool Y3DPayload::ReadI32(int32_t& value)
{
    return ReadValue(*this, value);
}

bool Y3DPayload::ReadF32(float& value)
{
    return ReadValue(*this, value);
}

bool Y3DPayload::ReadString(CString& value)
{
    // The stream finds the terminator in one pass; a file's stream may read on into the
    // next record for it, so the name counts only when it lies inside this one.
    if (left_ == 0)
        return false;
    const bool terminated = stream_->ReadString(value);
    // What was read is gone from the payload either way.
    const uint64_t consumed = uint64_t(value.Length()) + (terminated ? 1 : 0);
    const bool inside = terminated && consumed <= left_;
    left_ -= std::min(consumed, left_);
    return inside;
}

bool Y3DPayload::SkipString()
{
    if (!memory_)
    {
        CString skipped;
        return ReadString(skipped);
    }
    // ReadString's steps over the memory stream's bytes, without the string.
    if (left_ == 0)
        return false;
    const uint64_t held = MemoryLeft();
    const char* from = memory_->buffer + memory_->position;
    const void* found = held > 0 ? std::memchr(from, '\0', size_t(held)) : nullptr;
    const uint64_t consumed = found ? uint64_t(static_cast<const char*>(found) - from) + 1 : held;
    memory_->position += unsigned(consumed);
    const bool inside = found && consumed <= left_;
    left_ -= std::min(consumed, left_);
    return inside;
}

bool Y3DPayload::ReadBytes(void* out, uint64_t count)
{
    if (count > left_)
        return false;
    if (memory_)
    {
        if (count > MemoryLeft())
            return false;
        if (count > 0)
            std::memcpy(out, memory_->buffer + memory_->position, size_t(count));
        memory_->position += unsigned(count);
        left_ -= count;
        return true;
    }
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
