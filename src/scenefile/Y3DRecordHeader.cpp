/*
 * Reads a record header from a stream field by field, checks both sizes against the header's own
 * length, and prints the line for bad sizes.
 */
#include "scenefile/Y3DRecordHeader.h"

#include "foundation/IStream.h"

#include <cstdio>

namespace Mox {

bool Y3DRecordHeader::Read(IStream& stream)
{
    unsigned short kindValue;
    unsigned int sizeValue;
    unsigned int compressedValue;
    // Locals take the fields, so kind and sizes change only when all four reads succeed.
    if (!stream.ReadUShort(kindValue) || !stream.ReadUInt(sizeValue) ||
        !stream.ReadUInt(compressedValue) || !stream.ReadString(name))
        return false;
    kind = kindValue;
    size = sizeValue;
    compressedSize = compressedValue;
    return true;
}

bool Y3DRecordHeader::HasValidSizes() const
{
    const uint64_t headerLength = HeaderLength();
    // For example, with name "box" the header is 14 bytes: a size of 14 means an empty payload,
    // and 13 is refused.
    return size >= headerLength && (compressedSize == 0 || compressedSize >= headerLength);
}

void Y3DRecordHeader::PrintBadSizes(uint64_t offset, const CString& fileName) const
{
    std::printf("ERROR | y3d: bad sizes in record \"%s\" at %llu of \"%s\"\n", name.Data(),
                static_cast<unsigned long long>(offset), fileName.Data());
}

} // namespace Mox
