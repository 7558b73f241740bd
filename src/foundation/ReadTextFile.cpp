#include "foundation/ReadTextFile.h"
#include "foundation/RegularFile.h"

#include <cerrno>
#include <cstdio>

namespace Mox {

ReadTextResult ReadTextFile(const std::string& path, std::string& text, int& error)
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
    char buffer[4096];
    size_t bytesRead = 0;
    while ((bytesRead = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, bytesRead);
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
