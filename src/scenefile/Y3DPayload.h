#pragma once
#include "foundation/CString.h"

#include <cstdint>

namespace Mox {

class IStream;
class MemoryStream;

// A record's payload as a bounded stream. A plain record is read straight from its scene
// file, where the next record follows: every read is weighed against the bytes the
// payload still holds, so a count that lies stops at the record's end instead of reading
// on into its neighbour or allocating for bytes that are not there.
class Y3DPayload
{
public:
    Y3DPayload() = default;
    Y3DPayload(IStream& stream, uint64_t length) : stream_(&stream), left_(length) {}
    // Over an inflated record: read straight from its bytes, with no call per value, and
    // the stream's position kept with the reads.
    Y3DPayload(MemoryStream& memory, uint64_t length);

    bool ReadU8(uint8_t& value);
    bool ReadI8(int8_t& value);
    bool ReadU16(uint16_t& value);
    bool ReadI16(int16_t& value);
    bool ReadU32(uint32_t& value);
    bool ReadI32(int32_t& value);
    bool ReadF32(float& value);
    // A zero-terminated string; the terminator must lie inside the payload.
    bool ReadString(CString& value);
    // ReadString of a string that is not wanted: an inflated record's is passed over in
    // place, with no string made.
    bool SkipString();
    bool ReadBytes(void* out, uint64_t count);
    bool Skip(uint64_t count);

    // Whether `count` items of `itemBytes` each are still there, counted in 64 bits so
    // that no product of two 32-bit values wraps.
    bool Holds(uint64_t count, uint64_t itemBytes) const;
    uint64_t Left() const { return left_; }

private:
    // The bytes the memory stream still holds from its position.
    uint64_t MemoryLeft() const;

    IStream* stream_ = nullptr;      // not owned
    MemoryStream* memory_ = nullptr; // not owned: `stream_` itself when over memory
    uint64_t left_ = 0;
};

} // namespace Mox
