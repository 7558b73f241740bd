/*
 * Builds the loader's index of scene records and opens single records for reading. SetMediaPath
 * fills `files` from "out.indx" or by scanning each ".y3d" file, then builds nameIndex_ from it,
 * and FindRecord looks names up there. OpenPayload goes through OpenKeptRecord, OpenRecord and
 * ReadRecordHeader to seek to a record and check its header against the file's length; inflater_
 * then inflates a compressed payload. `files`, nameIndex_ and openFiles_ all refer to records by
 * their place in the index, so ClearIndex drops them together. The scramble seed is one static
 * value shared by every loader.
 */
#include "scenefile/Y3DFile.h"

#include "foundation/FileStream.h"
#include "foundation/MemoryStream.h"
#include "scenefile/Y3DIndex.h"
#include "scenefile/Y3DMessages.h"
#include "scenefile/Y3DOpenedPayload.h"
#include "scenefile/Y3DRecordInflater.h"
#include "scenefile/Y3DScrambler.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_map>

namespace Mox {

namespace {

// Duplicate pairs printed one line each before the rest are only counted: a folder of
// thousands of records of one name would otherwise print millions of lines at every start.
constexpr uint64_t kMaxDuplicateLines = 100;

// Kind and name in one key: records of different kinds never collide.
std::string DuplicateKey(uint16_t kind, const CString& name)
{
    // The key is two bytes of kind, low byte first, then the name: kind 0x0102 named "a" gives
    // bytes 02 01 'a'. The fixed two-byte prefix keeps kind and name apart even when a kind byte
    // is zero.
    std::string key(2, '\0');
    key[0] = char(kind & 0xFF);
    key[1] = char(kind >> 8);
    // Up to the first zero byte, as CString::IsEqual compares.
    key.append(name.Data());
    return key;
}

} // namespace

uint32_t Y3DFile::scrambleSeed_ = kDefaultScrambleSeed;

Y3DFile::Y3DFile(IRenderManager* manager) : renderManager(manager)
{}

Y3DFile::~Y3DFile()
{
    ReleaseScene();
    ClearIndex();
}

void Y3DFile::SetMediaPath(const CString& path, bool recursive)
{
    // The index is cleared first, so a second call replaces it instead of appending to it.
    ClearIndex();
    Array<CString, false, false> listed;
    FileStream lister;
    if (recursive)
        lister.ListFilesRecursive(path, listed);
    else
        lister.ListFiles(path, listed);

    mediaPath = path;
    // The slash lets RecordFilePath append a file name directly.
    if (!mediaPath.EndsWith("/"))
        mediaPath.Add('/');

    for (uint32_t index = 0; index < listed.length; ++index)
    {
        if (!listed.data[index].IsEqual("out.indx"))
            continue;
        CString indexPath(mediaPath);
        indexPath.Add("out.indx");
        FileStream indexFile;
        // An entry that will not open falls through to the next matching entry, and then to
        // scanning the ".y3d" files.
        if (!indexFile.OpenRead(indexPath))
            continue;
        // Read whole, so every count can be weighed against the bytes that remain.
        CString bytes;
        if (indexFile.ReadComplete(indexPath, bytes))
        {
            MemoryStream stream;
            char* block = new char[bytes.Length()];
            std::memcpy(block, bytes.Data(), bytes.Length());
            stream.SetData(block, bytes.Length());
            Y3DReadIndex(stream, files);
        }
        nameIndex_.Build(files);
        return;
    }

    for (uint32_t index = 0; index < listed.length; ++index)
    {
        if (!listed.data[index].EndsWith(".y3d"))
            continue;
        // Entries start with no records; Y3DScanFile fills them in the loop below, in listing
        // order.
        SMediaFileInfo* entry = new SMediaFileInfo;
        entry->fileName = listed.data[index];
        files.Add(entry);
    }
    for (uint32_t index = 0; index < files.length; ++index)
        Y3DScanFile(mediaPath, *files.data[index]);
    nameIndex_.Build(files);
}

void Y3DFile::CheckResourceCollisions()
{
    // Each record pairs with every later record of its kind and name: counted first, the
    // pairs of one record are known without comparing it with the records after it.
    std::unordered_map<std::string, uint32_t> laterRecords;
    // First pass: count the records of each key, so three meshes named "A" give a count of 3.
    for (uint32_t fileIndex = 0; fileIndex < files.length; ++fileIndex)
    {
        const SMediaFileInfo& file = *files.data[fileIndex];
        for (uint32_t recordIndex = 0; recordIndex < file.kinds.length; ++recordIndex)
            ++laterRecords[DuplicateKey(file.kinds.data[recordIndex],
                                        file.names.data[recordIndex])];
    }
    uint64_t pairs = 0;
    for (uint32_t fileIndex = 0; fileIndex < files.length; ++fileIndex)
    {
        const SMediaFileInfo& file = *files.data[fileIndex];
        for (uint32_t recordIndex = 0; recordIndex < file.kinds.length; ++recordIndex)
        {
            const CString& name = file.names.data[recordIndex];
            uint32_t& later = laterRecords[DuplicateKey(file.kinds.data[recordIndex], name)];
            // After the decrement the count holds the same-key records that come after this one:
            // three records see 2, 1 and 0, which are the 3 pairs among them.
            --later; // this record itself
            // Lines stop once the running total reaches kMaxDuplicateLines: with pairs at 98 and
            // later at 5, two more lines print.
            for (uint32_t pair = 0; pair < later && pairs + pair < kMaxDuplicateLines; ++pair)
                Y3DPrintDoubleDefinition(name);
            pairs += later;
        }
    }
    // With 130 pairs in all, 100 lines print and then one line for the 30 left.
    if (pairs > kMaxDuplicateLines)
        Y3DPrintDoubleDefinitionsLeft(pairs - kMaxDuplicateLines);
}

CString Y3DFile::GetMediaPath()
{
    return mediaPath;
}

void Y3DFile::UnCompressHelper(FileStream& file, MemoryStream& memory, IStream*& out,
                               unsigned int headerLength, unsigned int size,
                               unsigned int compressedSize, bool scrambled)
{
    PayloadStream(file, memory, out, headerLength, size, compressedSize, scrambled);
}

void Y3DFile::PayloadStream(IStream& file, MemoryStream& memory, IStream*& out,
                            unsigned int headerLength, unsigned int size,
                            unsigned int compressedSize, bool scrambled)
{
    out = nullptr;
    // A compressedSize of 0 marks a record stored plain, whose payload is read straight from the
    // file.
    if (compressedSize == 0)
    {
        out = &file;
        return;
    }
    std::unique_ptr<char[]> payload =
        inflater_.Inflate(file, headerLength, size, compressedSize, scrambled, scrambleSeed_);
    if (!payload)
        return;
    // size counts the header too: a size of 1000 with headerLength 24 leaves 976 payload bytes in
    // memory.
    memory.SetData(payload.release(), size - headerLength);
    out = &memory;
}

bool Y3DFile::FindRecord(const CString& name, uint16_t firstKind, uint16_t lastKind,
                         Y3DRecordRef& at) const
{
    if (nameIndex_.Find(name, firstKind, lastKind, at))
        return true;
    // Past the last record, where a walk of the whole index would have stopped.
    at.file = files.length;
    at.record = 0;
    return false;
}

bool Y3DFile::OpenRecord(const Y3DRecordRef& at, FileStream& file, Y3DRecordHeader& header,
                         bool* headerRead)
{
    if (headerRead)
        *headerRead = false;
    // Refs from callers are checked against the index before `files` is indexed with them.
    if (at.file >= files.length || at.record >= files.data[at.file]->kinds.length)
        return false;
    const CString path = RecordFilePath(at);
    if (!file.OpenRead(path))
        return false;
    return ReadRecordHeader(at, file, nullptr, &path, header, headerRead);
}

bool Y3DFile::OpenKeptRecord(const Y3DRecordRef& at, Y3DOpenedPayload& opened, IStream*& file,
                             bool* headerRead)
{
    // A payload marked ownFile gets a FileStream of its own instead of a kept file.
    if (opened.ownFile)
    {
        file = &opened.file.emplace();
        return OpenRecord(at, *opened.file, opened.header, headerRead);
    }
    if (headerRead)
        *headerRead = false;
    if (at.file >= files.length || at.record >= files.data[at.file]->kinds.length)
        return false;
    // NotKept falls back to a private open, as ownFile does; NotOpened fails without reading a
    // header.
    switch (openFiles_.Attach(at.file, mediaPath, files.data[at.file]->fileName, opened.kept))
    {
    case Y3DOpenFiles::Attached::NotOpened:
        return false;
    case Y3DOpenFiles::Attached::NotKept:
        file = &opened.file.emplace();
        return OpenRecord(at, *opened.file, opened.header, headerRead);
    case Y3DOpenFiles::Attached::Yes:
        break;
    }
    file = &opened.kept;
    // The kept reader is passed as `kept` so that it supplies the file's length, and no path is
    // needed.
    return ReadRecordHeader(at, opened.kept, &opened.kept, nullptr, opened.header, headerRead);
}

bool Y3DFile::ReadRecordHeader(const Y3DRecordRef& at, IStream& file, Y3DOpenFiles::Reader* kept,
                               const CString* path, Y3DRecordHeader& header, bool* headerRead)
{
    const SMediaFileInfo& entry = *files.data[at.file];
    const uint32_t offset = entry.offsets.data[at.record];
    // The offset may come from "out.indx" unchecked; a bad one fails on the header.
    file.SetPosition(offset);
    if (!header.Read(file))
        return false;
    // This is set before the size check, so a true headerRead with a false return means the header
    // was read but its sizes were refused.
    if (headerRead)
        *headerRead = true;
    // A kept file was sized when it was opened, within this call.
    uintmax_t length = 0;
    bool sized = false;
    if (kept)
    {
        sized = kept->Length(length);
    }
    else
    {
        std::error_code error;
        // The error_code overload reports failure instead of throwing.
        length = std::filesystem::file_size(path->Data(), error);
        sized = !error;
    }
    // For example, offset 1000 with 500 stored bytes needs a file of at least 1500 bytes; a file
    // of 1400 is refused with a printed line.
    if (!sized || !header.HasValidSizes() || offset + header.StoredLength() > length)
    {
        header.PrintBadSizes(offset, entry.fileName);
        return false;
    }
    return true;
}

CString Y3DFile::RecordFilePath(const Y3DRecordRef& at) const
{
    CString path(mediaPath);
    path.Add(files.data[at.file]->fileName);
    return path;
}

bool Y3DFile::OpenPayload(const Y3DRecordRef& at, Y3DOpenedPayload& opened, bool scrambled,
                          bool* headerRead)
{
    opened.stream = nullptr;
    opened.payload = Y3DPayload();
    // The block inflated for the previous record goes back to the inflater before opened.memory is
    // filled again.
    if (opened.lender)
    {
        opened.lender->Recycle(opened.memory);
        opened.lender = nullptr;
    }
    IStream* file = nullptr;
    if (!OpenKeptRecord(at, opened, file, headerRead))
        return false;
    const Y3DRecordHeader& header = opened.header;
    if (header.compressedSize == 0)
    {
        opened.stream = file;
    }
    else if (inflater_.InflateInto(opened.memory, *file, unsigned(header.HeaderLength()),
                                   header.size, header.compressedSize, scrambled, scrambleSeed_))
    {
        // The block goes back to the inflater for a later record once this one is read.
        opened.lender = &inflater_;
        opened.stream = &opened.memory;
    }
    if (!opened.stream)
        return false;
    // The memory form is chosen when the payload was inflated; either form is bounded to
    // PayloadLength bytes.
    opened.payload = opened.stream == &opened.memory
                         ? Y3DPayload(opened.memory, opened.header.PayloadLength())
                         : Y3DPayload(*opened.stream, opened.header.PayloadLength());
    return true;
}

bool Y3DFile::OpenNamedPayload(const CString& name, uint16_t kind, Y3DOpenedPayload& opened)
{
    Y3DRecordRef at;
    // Only records of exactly `kind` are opened, and they are read as not scrambled.
    return FindRecord(name, kind, kind, at) && OpenPayload(at, opened, false);
}

void Y3DFile::SetScrambleSeed(uint32_t seed)
{
    // The seed is static, so this changes it for every loader in the process.
    scrambleSeed_ = seed;
}

uint32_t Y3DFile::GetScrambleSeed()
{
    return scrambleSeed_;
}

void Y3DFile::ClearIndex()
{
    // Kept files are known by their number in the index, and the name index by its names.
    openFiles_.Forget();
    nameIndex_.Clear();
    // Each entry is owned through `files` and is deleted before the array is emptied.
    for (uint32_t index = 0; index < files.length; ++index)
        delete files.data[index];
    files.Clear();
}

} // namespace Mox
