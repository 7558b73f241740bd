#include "scenefile/Y3DRecordHeader.h"

#include "foundation/IStream.h"

#include <climits>
#include <cstdio>
#include <string>

namespace Mox {

bool Y3DRecordHeader::Read(IStream& stream)
{
    unsigned short kindValue;
    unsigned int sizeValue;
    unsigned int compressedValue;
    if (!stream.ReadUShort(kindValue) || !stream.ReadUInt(sizeValue) ||
        !stream.ReadUInt(compressedValue) || !Y3DReadName(stream, name))
        return false;
    kind = kindValue;
    size = sizeValue;
    compressedSize = compressedValue;
    return true;
}

bool Y3DRecordHeader::HasValidSizes() const
{
    const uint64_t headerLength = HeaderLength();
    return size >= headerLength && (compressedSize == 0 || compressedSize >= headerLength);
}

void Y3DRecordHeader::PrintBadSizes(uint64_t offset, const CString& fileName) const
{
    std::printf("ERROR | y3d: bad sizes in record \"%s\" at %llu of \"%s\"\n", name.Data(),
                static_cast<unsigned long long>(offset), fileName.Data());
}

bool Y3DReadName(IStream& stream, CString& name)
{
    std::string bytes;
    char byte;
    while (stream.Read(&byte, 1))
    {
        if (byte == '\0')
        {
            name.Set(bytes.data(), static_cast<unsigned int>(bytes.size()));
            return true;
        }
        // A name longer than a CString can count cannot be a real one.
        if (bytes.size() == UINT_MAX - 1)
            return false;
        bytes.push_back(byte);
    }
    return false;
}

} // namespace Mox
