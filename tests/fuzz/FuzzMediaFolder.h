#pragma once
// The media folder a fuzzer writes each input into: a fresh folder under the system's
// temporary folder, made once per process and removed when it exits. A fuzzer has no test
// framework to report through, so any failure to set it up aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace MoxFuzz {

inline std::string& WorkFolder()
{
    static std::string folder;
    return folder;
}

// Makes the work folder from "<temp>/<prefix>-XXXXXX" and answers its path.
inline const std::string& MakeWorkFolder(const char* prefix)
{
    std::string pattern =
        std::filesystem::temp_directory_path().string() + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    WorkFolder() = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(WorkFolder(), ignored);
    });
    return WorkFolder();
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
