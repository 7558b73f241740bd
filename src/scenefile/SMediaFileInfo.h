#pragma once
#include "foundation/Array.h"
#include "foundation/CString.h"

#include <cstdint>

namespace Mox {

// The index of one scene file: its name under the media folder and, in file order,
// each record's name, kind and header offset. The three arrays run in parallel; the
// number of records is the length of `kinds`.
struct SMediaFileInfo
{
    void AddRecord(uint16_t kind, const CString& name, uint32_t offset)
    {
        names.Add(name);
        kinds.Add(kind);
        offsets.Add(offset);
    }

    CString fileName;
    Array<CString, false, false> names;
    Array<uint16_t, false, true> kinds;
    Array<uint32_t, false, true> offsets;
};

} // namespace Mox
