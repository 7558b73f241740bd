#pragma once
#include "foundation/FileStream.h"
#include "foundation/MemoryStream.h"
#include "scenefile/Y3DPayload.h"
#include "scenefile/Y3DRecordHeader.h"

namespace Mox {

// A record opened for reading: its file, its inflated bytes when it was stored compressed,
// its header and the bounded payload over whichever of the two holds it. The payload reads
// from the streams beside it, so they live and die together.
struct Y3DOpenedPayload
{
    FileStream file;
    MemoryStream memory;
    Y3DRecordHeader header;
    Y3DPayload payload;
};

} // namespace Mox
