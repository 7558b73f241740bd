#include "foundation/FileStream.h"
#include "foundation/MemoryStream.h"
#include "scenefile/Y3DFile.h"
#include "scenefile/Y3DRecordKinds.h"

#include <cstdio>
#include <memory>

namespace Mox {

void Y3DFile::ResolveLuaRef(const CString& name, Array<char, false, true>& chunk)
{
    // Every match is read: a chunk later in the index overrides an earlier one, so a
    // game can patch a script by shipping one more scene file.
    Y3DRecordRef at;
    for (; FindRecord(name, kY3DScriptChunk, kY3DScriptChunk, at); ++at.record)
    {
        FileStream file;
        MemoryStream memory;
        Y3DRecordHeader header;
        bool headerRead;
        if (!OpenRecord(at, file, header, &headerRead))
        {
            // A chunk whose header is there but whose payload cannot be had fails to read
            // like one that does not inflate; without a header there is no chunk at all.
            if (headerRead)
                std::printf("ERROR | reading lua-chunk\n");
            return;
        }
        IStream* payload = nullptr;
        UnCompressHelper(file, memory, payload, unsigned(header.HeaderLength()), header.size,
                         header.compressedSize, true);
        if (!payload)
        {
            std::printf("ERROR | reading lua-chunk\n");
            return;
        }
        // The payload is there in full (weighed against the file, or inflated), so the
        // block is no larger than what the media folder really holds.
        const uint32_t length = header.PayloadLength();
        std::unique_ptr<char[]> source(new char[uint64_t(length) + 1]);
        if (!payload->Read(source.get(), length))
        {
            std::printf("ERROR | reading lua-chunk\n");
            return;
        }
        // Lua loads the chunk as a zero-terminated string.
        source[length] = '\0';
        delete[] chunk.data;
        chunk.data = source.release();
        chunk.length = length;
        chunk.size = length + 1;
    }
}

} // namespace Mox
