/*
 * Gives a test a new, uniquely named folder under MOX_TEST_TMP, or the system temporary directory
 * when that is unset, and removes it with everything inside when the object goes. Copying is
 * deleted, so exactly one object owns and removes a folder. If mkdtemp fails, the test gets a
 * non-fatal failure, Path() stays empty and nothing is removed.
 */
#pragma once
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace Mox {

// A fresh folder under the test tree's scratch folder, removed with the object.
class TempFolder
{
public:
    TempFolder()
    {
        const char* root = std::getenv("MOX_TEST_TMP");
        const std::filesystem::path base = root ? root : std::filesystem::temp_directory_path();
        std::filesystem::create_directories(base);
        std::string pattern = (base / "app-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so the buffer must be writable and end in them.
        if (mkdtemp(pattern.data()))
            path_ = pattern;
        else
            ADD_FAILURE() << "cannot make a folder under " << base;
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
