#pragma once
#include "foundation/FileStream.h"
#include "foundation/MemoryStream.h"
#include "scenefile/Y3DOpenFiles.h"
#include "scenefile/Y3DPayload.h"
#include "scenefile/Y3DRecordHeader.h"
#include "scenefile/Y3DRecordInflater.h"

#include <optional>

namespace Mox {

// A record opened for reading by Y3DFile::OpenPayload: its file (opened for it alone, or
// one the loader keeps open during a call), its inflated bytes when it was stored
// compressed, its header, the stream the payload starts on (`file`, `kept` or `memory`)
// and the bounded payload over it. The payload reads from the streams beside it, so they
// live and die together, and the whole is neither copied nor moved.
struct Y3DOpenedPayload
{
    Y3DOpenedPayload() = default;
    ~Y3DOpenedPayload()
    {
        if (lender)
            lender->Recycle(memory);
    }
    Y3DOpenedPayload(const Y3DOpenedPayload&) = delete;
    Y3DOpenedPayload& operator=(const Y3DOpenedPayload&) = delete;

    // Set before opening for a record read across calls, such as the scene being loaded:
    // its file is then opened for it alone, never one kept only during a call.
    bool ownFile = false;
    // Made only for a record that is not read from a kept file.
    std::optional<FileStream> file;
    Y3DOpenFiles::Reader kept;
    MemoryStream memory;
    // The loader's inflater when `memory` holds a block it lent, given back at the end.
    Y3DRecordInflater* lender = nullptr; // not owned
    Y3DRecordHeader header;
    IStream* stream = nullptr; // not owned: `file`, `kept` or `memory`, null until opened
    Y3DPayload payload;
};

} // namespace Mox
