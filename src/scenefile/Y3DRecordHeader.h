#pragma once
#include "foundation/CString.h"

#include <cstdint>

namespace Mox {

class IStream;

// The header in front of every record of a scene file: kind, the record's length plain
// and as stored (both counting the header; a stored length of 0 means stored plain)
// and the resource name.
struct Y3DRecordHeader
{
    // Reads the four fields; false when any read fails.
    bool Read(IStream& stream);
    // Two sizes, the kind and the name's terminator take 11 bytes, plus the name.
    uint64_t HeaderLength() const { return 11u + uint64_t(name.Length()); }
    // Both sizes cover the header, so the payload length exists and the step to the
    // next record moves forward. Everything below relies on it.
    bool HasValidSizes() const;
    // Bytes the record takes in its file: the step from it to the next record.
    uint64_t StoredLength() const { return compressedSize != 0 ? compressedSize : size; }
    // Payload bytes in plain form; only meaningful with valid sizes.
    uint32_t PayloadLength() const { return uint32_t(size - HeaderLength()); }
    // The one line for a record whose sizes cannot be walked or read.
    void PrintBadSizes(uint64_t offset, const CString& fileName) const;

    uint16_t kind = 0;
    uint32_t size = 0;
    uint32_t compressedSize = 0;
    CString name;
};

} // namespace Mox
