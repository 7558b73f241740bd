#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace Mox {

// A fresh folder "<root>/<prefix>-XXXXXX" to write into, removed with the object; the root is
// MOX_TEST_TMP when set, else the system's temporary folder. It stays free of the test
// framework so fuzzers and benchmarks can use it too: on failure it prints one line and Path()
// is empty, and the caller decides whether that fails a test or aborts.
class TempFolder
{
public:
    explicit TempFolder(const std::string& prefix)
    {
        std::error_code error;
        const char* testRoot = std::getenv("MOX_TEST_TMP");
        const std::filesystem::path root = testRoot && *testRoot
                                               ? std::filesystem::path(testRoot)
                                               : std::filesystem::temp_directory_path(error);
        if (!error)
            std::filesystem::create_directories(root, error);
        std::string pattern = (root / (prefix + "-XXXXXX")).string();
        if (!error && mkdtemp(pattern.data()))
            path_ = pattern;
        else
            std::fprintf(stderr, "cannot make a folder like %s\n", pattern.c_str());
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

} // namespace Mox
