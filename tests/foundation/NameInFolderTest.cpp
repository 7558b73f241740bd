/*
 * Checks OpenFolderOfName against a scratch tree holding docs/sub and a link docs/up that points
 * back to the root. Each case gives a name relative to docs. The call either opens the folder that
 * holds the name's last component and writes that component into leaf, or returns a closed
 * descriptor and an empty leaf. An opened folder is matched to the expected one by inode number
 * rather than by path.
 */
#include "foundation/NameInFolder.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace Mox {
namespace {

TEST(OpenFolderOfName, ReachesOnlyFoldersInside)
{
    TempFolder root("nameinfolder");
    ASSERT_FALSE(root.Path().empty());
    std::filesystem::create_directories(root.File("docs/sub"));
    std::filesystem::create_directory_symlink(root.Path(), root.File("docs/up"));
    struct Case
    {
        std::string name;
        const char* leaf;   // null: refused
        const char* folder; // the folder reached, inside "docs"
    };
    // Refused names include the empty name, names ending in a separator or '.', any '..'
    // component, a missing folder, a path through the up link and a name with an embedded NUL.
    // '..best' is an ordinary leaf because only a whole '..' component counts.
    const Case cases[] = {
        {"best", "best", ""},
        {"/best", "best", ""},
        {"//sub//best", "best", "sub"},
        {"./sub/./best", "best", "sub"},
        {"sub/..best", "..best", "sub"},
        {"", nullptr, nullptr},
        {"/", nullptr, nullptr},
        {"sub/", nullptr, nullptr},
        {"sub/.", nullptr, nullptr},
        {"..", nullptr, nullptr},
        {"sub/../best", nullptr, nullptr},
        {"missing/best", nullptr, nullptr},
        {"up/docs/best", nullptr, nullptr},
        {std::string("best\0/x", 7), nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Seeded with text so that the refused cases show the call clears leaf rather than leaving
        // it as it was.
        std::string leaf = "left over";
        const FileDescriptor folder =
            OpenFolderOfName(root.File("docs").c_str(), c.name.data(), c.name.size(), leaf);
        ASSERT_EQ(folder.IsOpen(), c.leaf != nullptr);
        EXPECT_EQ(leaf, c.leaf ? c.leaf : "");
        if (!c.leaf)
            continue;
        struct stat reached;
        struct stat expected;
        ASSERT_EQ(fstat(folder.Get(), &reached), 0);
        ASSERT_EQ(stat(root.File(std::string("docs/") + c.folder).c_str(), &expected), 0);
        EXPECT_EQ(reached.st_ino, expected.st_ino);
    }
}

} // namespace
} // namespace Mox
