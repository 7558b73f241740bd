#pragma once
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
// for the caller's own message, and text holds whatever was read before it.
ReadTextResult ReadTextFile(const std::string& path, std::string& text, int& error);

} // namespace Mox
