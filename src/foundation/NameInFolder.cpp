/*
 * Checks and opens file names that scripts give, relative to a folder the host chooses.
 * IsNameInsideFolder is the text check that both other functions run first. IsMediaName then
 * lstats each prefix of the joined path to refuse links. OpenFolderOfName walks the folders with
 * openat and O_NOFOLLOW, returning the last folder's descriptor together with the leaf name.
 */
#include "foundation/NameInFolder.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace Mox {

namespace {

bool IsDotDot(const char* component, size_t length)
{
    return length == 2 && component[0] == '.' && component[1] == '.';
}

} // namespace

const char kNotAMediaName[] = "not a name inside the media folder";

bool IsNameInsideFolder(const char* name, size_t length)
{
    if (length == 0 || std::memchr(name, '\0', length) != nullptr)
        return false;
    const char* end = name + length;
    for (const char* component = name; component < end;)
    {
        const char* slash = static_cast<const char*>(std::memchr(component, '/', end - component));
        const char* componentEnd = slash ? slash : end;
        // Only a component of exactly two dots is refused: "a/../b" fails, while "a/..b", "./a"
        // and "/a" pass.
        if (IsDotDot(component, size_t(componentEnd - component)))
            return false;
        // Past a trailing slash this lands on end, so the loop stops without an extra empty
        // component.
        component = componentEnd + 1;
    }
    return true;
}

bool IsMediaName(const char* folder, const char* name, size_t length)
{
    if (!IsNameInsideFolder(name, length))
        return false;
    // The folder itself is the host's to choose, a link included.
    std::string path(folder);
    if (!path.empty() && path.back() != '/')
        path.push_back('/');
    const char* end = name + length;
    for (const char* component = name; component < end;)
    {
        const char* slash = static_cast<const char*>(std::memchr(component, '/', end - component));
        const char* componentEnd = slash ? slash : end;
        path.append(component, size_t(componentEnd - component));
        struct stat info;
        // A missing part ends the check as a pass: nothing below it can exist, so no later part
        // can be a link.
        if (lstat(path.c_str(), &info) != 0)
            return true;
        if (S_ISLNK(info.st_mode))
            return false;
        path.push_back('/');
        component = componentEnd + 1;
    }
    return true;
}

FileDescriptor OpenFolderOfName(const char* folder, const char* name, size_t length,
                                std::string& leaf)
{
    leaf.clear();
    if (!IsNameInsideFolder(name, length))
        return FileDescriptor();
    // The folder itself is the host's to choose, a link included.
    FileDescriptor current(open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const char* end = name + length;
    const char* component = name;
    while (current.IsOpen())
    {
        const char* slash = static_cast<const char*>(std::memchr(component, '/', end - component));
        if (!slash)
            break;
        const std::string step(component, size_t(slash - component));
        component = slash + 1;
        // Empty steps from "/" or "//" and "." stay in the current folder; ".." never reaches
        // here, because IsNameInsideFolder refused it.
        if (step.empty() || step == ".")
            continue;
        // A folder that is missing, or a link refused by O_NOFOLLOW, leaves current not open and
        // ends the loop. For example, "maps/a.txt" opens maps inside folder and leaves "a.txt" as
        // the leaf.
        current.Reset(
            openat(current.Get(), step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    std::string last(component, size_t(end - component));
    // A name ending in "/" or "." names no file, so no descriptor comes back and leaf stays empty.
    if (last.empty() || last == ".")
        return FileDescriptor();
    if (current.IsOpen())
        leaf = std::move(last);
    return current;
}

} // namespace Mox
