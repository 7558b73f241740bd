#pragma once
#include "foundation/FileDescriptor.h"

#include <cstddef>
#include <string>

namespace Mox {

// Whether `name`, a file name from a script that is appended to a folder's path, names
// something inside that folder: not empty, no NUL that would cut it short and no ".."
// component that would climb out. Slashes add no folder of their own, so a leading or a
// doubled "/" stays inside.
bool IsNameInsideFolder(const char* name, size_t length);

// Why a name from a script is refused by IsMediaName: every place that takes one says it
// in these words.
extern const char kNotAMediaName[];

// Whether `name`, a file name a script gives, names a file inside the game folder
// `folder`: taken by IsNameInsideFolder (so a leading "/" adds nothing), and with no part
// inside the folder that is a link, which may lead anywhere. Parts that do not exist pass:
// opening them fails on its own.
bool IsMediaName(const char* folder, const char* name, size_t length);

// The folder holding the file that `name` names inside `folder`, opened one component at
// a time without following a link, so that no link planted inside can lead out; `leaf`
// gets the file's own name. Not open when the name is refused, a folder on the way is
// missing or a link, or the name ends where no file can be named ("/" or ".").
FileDescriptor OpenFolderOfName(const char* folder, const char* name, size_t length,
                                std::string& leaf);

} // namespace Mox
