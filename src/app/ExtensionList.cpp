/*
 * Finds a name as a whole space-separated word by checking the characters around each substring
 * match.
 */
#include "app/ExtensionList.h"

#include <cstring>

namespace Mox {

bool HasExtension(const char* list, const char* name)
{
    if (list == nullptr)
        return false;
    const size_t nameLength = std::strlen(name);
    // Skips past each rejected match so later occurrences are still tried.
    for (const char* start = list; (start = std::strstr(start, name)) != nullptr;
         start += nameLength)
    {
        const bool wordStart = start == list || start[-1] == ' ';
        const char after = start[nameLength];
        if (wordStart && (after == ' ' || after == '\0'))
            return true;
    }
    return false;
}

} // namespace Mox
