#include "foundation/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Mox {

namespace {

std::FILE* OpenRegular(int folder, const char* path, int linkFlags, bool& notRegular)
{
    notRegular = false;
    // Non-blocking, so a FIFO without a writer opens at once and can be looked at.
    const int descriptor = openat(folder, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | linkFlags);
    if (descriptor < 0)
        return nullptr;
    struct stat info;
    const bool statted = fstat(descriptor, &info) == 0;
    if (!statted || !S_ISREG(info.st_mode))
    {
        const int statError = errno;
        notRegular = statted;
        close(descriptor);
        errno = statError;
        return nullptr;
    }
    // Reads of a regular file never block; the flag is dropped all the same so
    // the stream behaves as one from fopen.
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags >= 0)
        fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = fdopen(descriptor, "rb");
    if (!file)
    {
        const int openError = errno;
        close(descriptor);
        errno = openError;
    }
    return file;
}

} // namespace

std::FILE* OpenRegularFile(const char* path, bool& notRegular)
{
    return OpenRegular(AT_FDCWD, path, 0, notRegular);
}

std::FILE* OpenRegularFileInFolder(int folder, const char* name, bool& notRegular)
{
    return OpenRegular(folder, name, O_NOFOLLOW, notRegular);
}

} // namespace Mox
