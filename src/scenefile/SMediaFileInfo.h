#pragma once
#include "foundation/Array.h"
#include "foundation/CString.h"

#include <cstdint>

namespace Mox {

// The index of one scene file: its name under the media folder and, in file order,
// each record's name, kind and header offset. The three arrays run in parallel; the
// number of records is the length of `kinds`. They double when full: a scan appends
// one record at a time, and tens of thousands of them must not cost their square.
struct SMediaFileInfo
{
    void AddRecord(uint16_t kind, const CString& name, uint32_t offset)
    {
        names.Add(name);
        kinds.Add(kind);
        offsets.Add(offset);
    }

    CString fileName;
    Array<CString, true, false> names;
    Array<uint16_t, true, true> kinds;
    Array<uint32_t, true, true> offsets;
};

} // namespace Mox
