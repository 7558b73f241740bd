#pragma once
#include <cstdio>

namespace Mox {

// Opens path for reading only when it names a regular file (a link to one will
// do). A FIFO would block the open until a writer came, and a device may never
// end, so anything else is closed again and `notRegular` set; the caller says
// so in its own words. Null with errno set when the open itself fails.
std::FILE* OpenRegularFile(const char* path, bool& notRegular);

// The same for the file `name` in the open folder `folder`, where a link is not
// followed: it fails to open.
std::FILE* OpenRegularFileInFolder(int folder, const char* name, bool& notRegular);

} // namespace Mox
