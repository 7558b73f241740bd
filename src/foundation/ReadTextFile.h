#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace Mox {

// How reading a whole file went.
enum class ReadTextResult
{
    Read,
    CannotOpen,
    CannotRead,
    // A FIFO, device or folder: never opened for reading, as it may block or never end.
    NotRegularFile,
};

// Reads all of the file at path into text. On failure, error holds the errno that says why,
// for the caller's own message, and text holds whatever was read before it. A file of more
// than maxBytes is not read: CannotRead with EFBIG, and text empty.
ReadTextResult ReadTextFile(const std::string& path, std::string& text, int& error,
                            size_t maxBytes = SIZE_MAX);

} // namespace Mox
