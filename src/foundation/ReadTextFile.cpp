#include "foundation/ReadTextFile.h"
#include "foundation/RegularFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <sys/stat.h>

namespace Mox {

ReadTextResult ReadTextFile(const std::string& path, std::string& text, int& error, size_t maxBytes)
{
    text.clear();
    error = 0;
    bool notRegular = false;
    std::FILE* file = OpenRegularFile(path.c_str(), notRegular);
    if (notRegular)
        return ReadTextResult::NotRegularFile;
    if (!file)
    {
        error = errno;
        return ReadTextResult::CannotOpen;
    }
    // Told by its size before a byte is read, and again as it is read, in case it grows.
    struct stat info;
    bool tooLarge = fstat(fileno(file), &info) == 0 && uintmax_t(info.st_size) > maxBytes;
    char buffer[4096];
    size_t bytesRead = 0;
    while (!tooLarge && (bytesRead = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    {
        tooLarge = bytesRead > maxBytes - text.size();
        if (!tooLarge)
            text.append(buffer, bytesRead);
    }
    if (tooLarge)
    {
        std::fclose(file);
        text.clear();
        error = EFBIG;
        return ReadTextResult::CannotRead;
    }
    const bool failed = std::ferror(file) != 0;
    // Taken before fclose, which may set errno itself.
    const int readError = errno;
    std::fclose(file);
    if (!failed)
        return ReadTextResult::Read;
    error = readError;
    return ReadTextResult::CannotRead;
}

} // namespace Mox
