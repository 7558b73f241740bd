#pragma once
// The media folder a fuzzer writes each input into: a fresh scratch folder, made once per
// process and removed when it exits. A fuzzer has no test framework to report through, so
// any failure to set it up aborts.
#include "scenefile/Y3DFile.h"
#include "support/TempFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace MoxFuzz {

// Makes the work folder "<prefix>-XXXXXX" on the first call and answers its path; the
// process has only the one, so later calls answer it whatever their prefix.
inline const std::string& MakeWorkFolder(const char* prefix)
{
    static const Mox::TempFolder folder(prefix);
    if (folder.Path().empty())
        std::abort();
    return folder.Path();
}

inline void WriteWhole(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
}

// One record of the index, copied out so that a fuzzer walks a list of its own while the
// loader resolves records.
struct IndexedRecord
{
    uint16_t kind;
    Mox::CString name;
};

// Every record the loader indexed, in index order.
inline std::vector<IndexedRecord> ListIndexedRecords(const Mox::Y3DFile& loader)
{
    std::vector<IndexedRecord> records;
    for (uint32_t fileIndex = 0; fileIndex < loader.files.length; ++fileIndex)
    {
        const Mox::SMediaFileInfo& entry = *loader.files.data[fileIndex];
        for (uint32_t recordIndex = 0; recordIndex < entry.kinds.length; ++recordIndex)
            records.push_back({entry.kinds.data[recordIndex], entry.names.data[recordIndex]});
    }
    return records;
}

} // namespace MoxFuzz
