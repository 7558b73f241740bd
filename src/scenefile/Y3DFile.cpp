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
#include <system_error>

namespace Mox {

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
    ClearIndex();
    Array<CString, false, false> listed;
    FileStream lister;
    if (recursive)
        lister.ListFilesRecursive(path, listed);
    else
        lister.ListFiles(path, listed);

    mediaPath = path;
    if (!mediaPath.EndsWith("/"))
        mediaPath.Add('/');

    for (uint32_t index = 0; index < listed.length; ++index)
    {
        if (!listed.data[index].IsEqual("out.indx"))
            continue;
        CString indexPath(mediaPath);
        indexPath.Add("out.indx");
        FileStream indexFile;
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
        return;
    }

    for (uint32_t index = 0; index < listed.length; ++index)
    {
        if (!listed.data[index].EndsWith(".y3d"))
            continue;
        SMediaFileInfo* entry = new SMediaFileInfo;
        entry->fileName = listed.data[index];
        files.Add(entry);
    }
    for (uint32_t index = 0; index < files.length; ++index)
        Y3DScanFile(mediaPath, *files.data[index]);
}

void Y3DFile::CheckResourceCollisions()
{
    for (uint32_t fileIndex = 0; fileIndex < files.length; ++fileIndex)
    {
        const SMediaFileInfo& file = *files.data[fileIndex];
        for (uint32_t recordIndex = 0; recordIndex < file.kinds.length; ++recordIndex)
        {
            const uint16_t kind = file.kinds.data[recordIndex];
            const CString& name = file.names.data[recordIndex];
            // Later records of the same file, then every record of the later files.
            uint32_t laterRecord = recordIndex + 1;
            for (uint32_t laterFile = fileIndex; laterFile < files.length; ++laterFile)
            {
                const SMediaFileInfo& other = *files.data[laterFile];
                for (; laterRecord < other.kinds.length; ++laterRecord)
                {
                    if (other.kinds.data[laterRecord] == kind &&
                        other.names.data[laterRecord].IsEqual(name))
                        Y3DPrintDoubleDefinition(name);
                }
                laterRecord = 0;
            }
        }
    }
}

CString Y3DFile::GetMediaPath()
{
    return mediaPath;
}

void Y3DFile::UnCompressHelper(FileStream& file, MemoryStream& memory, IStream*& out,
                               unsigned int headerLength, unsigned int size,
                               unsigned int compressedSize, bool scrambled)
{
    out = nullptr;
    if (compressedSize == 0)
    {
        out = &file;
        return;
    }
    std::unique_ptr<char[]> payload =
        Y3DInflateRecord(file, headerLength, size, compressedSize, scrambled, scrambleSeed_);
    if (!payload)
        return;
    memory.SetData(payload.release(), size - headerLength);
    out = &memory;
}

bool Y3DFile::FindRecord(const CString& name, uint16_t firstKind, uint16_t lastKind,
                         Y3DRecordRef& at) const
{
    for (; at.file < files.length; ++at.file, at.record = 0)
    {
        const SMediaFileInfo& file = *files.data[at.file];
        for (; at.record < file.kinds.length; ++at.record)
        {
            const uint16_t kind = file.kinds.data[at.record];
            if (kind >= firstKind && kind <= lastKind && file.names.data[at.record].IsEqual(name))
                return true;
        }
    }
    return false;
}

bool Y3DFile::OpenRecord(const Y3DRecordRef& at, FileStream& file, Y3DRecordHeader& header,
                         bool* headerRead)
{
    if (headerRead)
        *headerRead = false;
    if (at.file >= files.length || at.record >= files.data[at.file]->kinds.length)
        return false;
    const SMediaFileInfo& entry = *files.data[at.file];
    const uint32_t offset = entry.offsets.data[at.record];
    CString path(mediaPath);
    path.Add(entry.fileName);
    if (!file.OpenRead(path))
        return false;
    // The offset may come from "out.indx" unchecked; a bad one fails on the header.
    file.SetPosition(offset);
    if (!header.Read(file))
        return false;
    if (headerRead)
        *headerRead = true;
    std::error_code error;
    const uintmax_t fileLength = std::filesystem::file_size(path.Data(), error);
    if (error || !header.HasValidSizes() || offset + header.StoredLength() > fileLength)
    {
        header.PrintBadSizes(offset, entry.fileName);
        return false;
    }
    return true;
}

bool Y3DFile::OpenPayload(const Y3DRecordRef& at, Y3DOpenedPayload& opened, bool scrambled,
                          bool* headerRead)
{
    opened.stream = nullptr;
    opened.payload = Y3DPayload();
    if (!OpenRecord(at, opened.file, opened.header, headerRead))
        return false;
    UnCompressHelper(opened.file, opened.memory, opened.stream,
                     unsigned(opened.header.HeaderLength()), opened.header.size,
                     opened.header.compressedSize, scrambled);
    if (!opened.stream)
        return false;
    opened.payload = Y3DPayload(*opened.stream, opened.header.PayloadLength());
    return true;
}

bool Y3DFile::OpenNamedPayload(const CString& name, uint16_t kind, Y3DOpenedPayload& opened)
{
    Y3DRecordRef at;
    return FindRecord(name, kind, kind, at) && OpenPayload(at, opened, false);
}

void Y3DFile::SetScrambleSeed(uint32_t seed)
{
    scrambleSeed_ = seed;
}

uint32_t Y3DFile::GetScrambleSeed()
{
    return scrambleSeed_;
}

void Y3DFile::ClearIndex()
{
    for (uint32_t index = 0; index < files.length; ++index)
        delete files.data[index];
    files.Clear();
}

} // namespace Mox
