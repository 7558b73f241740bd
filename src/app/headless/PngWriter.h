#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Mox {

// Writes RGBA pixels, rows top-down, as an 8-bit RGBA PNG file. False after one line on
// standard error; a file that could not be finished is removed.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height);

} // namespace Mox
