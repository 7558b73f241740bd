#pragma once
// The media folder a fuzzer writes each input into: a fresh scratch folder, made once per
// process and removed when it exits. A fuzzer has no test framework to report through, so
// any failure to set it up aborts.
#include "support/TempFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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

} // namespace MoxFuzz
