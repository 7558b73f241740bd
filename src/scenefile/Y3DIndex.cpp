/*
 * Fills the per-file record lists of the media index in one of two ways: by walking the record
 * headers of a scene file, or by reading a prebuilt index stream. Counts read from the stream are
 * weighed against the bytes left before any array is sized. This stops a damaged count from
 * reserving more entries than the data could describe. File names read from the index are screened
 * with Y3DIsMediaName before an entry is kept.
 */
#include "scenefile/Y3DIndex.h"

#include "foundation/FileStream.h"
#include "foundation/MemoryStream.h"
#include "foundation/NameInFolder.h"
#include "scenefile/SMediaFileInfo.h"
#include "scenefile/Y3DRecordHeader.h"

#include <cstdint>
#include <cstdio>
#include <memory>

namespace Mox {

namespace {

// Smallest encodings in an index: an empty name and a record count; a kind, an empty
// name and an offset. A count is checked against them before anything is reserved.
constexpr uint64_t kMinFileEntryBytes = 1 + 4;
// The record minimum is 7 bytes: a 2-byte kind, 1 byte for an empty name and a 4-byte offset.
constexpr uint64_t kMinRecordEntryBytes = 2 + 1 + 4;

uint64_t BytesLeft(const MemoryStream& stream)
{
    // The bytes from the current position to the end of the stream, computed in 64 bits.
    return uint64_t(stream.length) - stream.position;
}

bool CountFits(MemoryStream& index, uint32_t count, uint64_t bytesEach)
{
    // Dividing, rather than multiplying count by bytesEach, cannot overflow. For example, with 100
    // bytes left and 7 bytes per record, 14 records pass and 15 fail.
    if (count <= BytesLeft(index) / bytesEach)
        return true;
    std::printf("ERROR | out.indx: count %u exceeds the file\n", count);
    return false;
}

} // namespace

void Y3DScanFile(const CString& mediaPath, SMediaFileInfo& entry)
{
    CString path(mediaPath);
    path.Add(entry.fileName);
    FileStream file;
    if (!file.OpenRead(path))
        return;
    uint64_t offset = 0;
    Y3DRecordHeader header;
    while (header.Read(file))
    {
        // A step of 0 would read this header forever, and a step that passes 4 GiB
        // would wrap back to an earlier record.
        const uint64_t next = offset + header.StoredLength();
        if (!header.HasValidSizes() || next > UINT32_MAX)
        {
            header.PrintBadSizes(offset, entry.fileName);
            break;
        }
        // Offsets are stored in 32 bits; the check above keeps every recorded offset below 2^32.
        entry.AddRecord(header.kind, header.name, uint32_t(offset));
        offset = next;
        // A failed seek ends the walk, and the records found so far stay in the entry.
        if (!file.SetPosition(uint32_t(offset)))
            break;
    }
    file.Close();
}

void Y3DReadIndex(MemoryStream& index, Array<SMediaFileInfo*, true, true>& files)
{
    unsigned int fileCount;
    // A failed count leaves `files` untouched.
    if (!index.ReadUInt(fileCount) || !CountFits(index, fileCount, kMinFileEntryBytes))
        return;
    for (uint32_t fileIndex = 0; fileIndex < fileCount; ++fileIndex)
    {
        auto entry = std::make_unique<SMediaFileInfo>();
        unsigned int recordCount;
        if (!index.ReadString(entry->fileName) || !index.ReadUInt(recordCount) ||
            !CountFits(index, recordCount, kMinRecordEntryBytes))
            return;
        entry->names.SetSize(recordCount);
        entry->kinds.SetSize(recordCount);
        entry->offsets.SetSize(recordCount);
        for (uint32_t recordIndex = 0; recordIndex < recordCount; ++recordIndex)
        {
            unsigned short kind;
            CString name;
            unsigned int offset;
            if (!index.ReadUShort(kind) || !index.ReadString(name) || !index.ReadUInt(offset))
                return;
            entry->AddRecord(kind, name, offset);
        }
        // The name is checked only after all records are read, so the stream is already positioned
        // at the next entry when this one is dropped.
        if (!Y3DIsMediaName(entry->fileName))
        {
            std::printf("ERROR | out.indx: refused file name \"%s\"\n", entry->fileName.Data());
            continue;
        }
        // release() hands ownership to `files`; on every early return above, the unique_ptr frees
        // the half-read entry.
        files.Add(entry.release());
    }
}

bool Y3DIsMediaName(const CString& name)
{
    const char* text = name.Data();
    // IsNameInsideFolder is given the full Length(), so bytes after an embedded zero are weighed
    // too.
    return text[0] != '/' && (name.Length() == 0 || IsNameInsideFolder(text, name.Length()));
}

} // namespace Mox
