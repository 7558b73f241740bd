#include "scenefile/Y3DFile.h"
#include "scenefile/Y3DMessages.h"
#include "scenefile/Y3DOpenedPayload.h"
#include "scenefile/Y3DRecordKinds.h"

#include <cstdio>
#include <memory>

namespace Mox {

void Y3DFile::ResolveLuaRef(const CString& name, Array<char, false, true>& chunk)
{
    const Y3DOpenFiles::Scope keepFiles(openFiles_);
    // Every match is read: a chunk later in the index overrides an earlier one, so a
    // game can patch a script by shipping one more scene file.
    Y3DRecordRef at;
    for (; FindRecord(name, kY3DScriptChunk, kY3DScriptChunk, at); ++at.record)
    {
        Y3DOpenedPayload opened;
        bool headerRead = false;
        if (!OpenPayload(at, opened, true, &headerRead))
        {
            // A chunk whose header is there but whose payload cannot be had fails to read
            // like one that does not inflate; without a header there is no chunk at all.
            if (headerRead)
                Y3DPrintLuaChunkUnreadable();
            return;
        }
        // The payload is there in full (weighed against the file, or inflated), so the
        // block is no larger than what the media folder really holds.
        const uint32_t length = opened.header.PayloadLength();
        std::unique_ptr<char[]> source(new char[uint64_t(length) + 1]);
        if (!opened.payload.ReadBytes(source.get(), length))
        {
            Y3DPrintLuaChunkUnreadable();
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
