#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Mox {

// Writes RGBA pixels, rows top-down, as an 8-bit RGB PNG file, opaque as the screen that
// showed them (the alpha bytes are dropped): to a new file beside `path`, renamed over it
// when complete, then "screenshot: PATH" on standard output. False after one line on
// standard error, with `path` as it was; a target that is not a regular file is refused.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height);

} // namespace Mox
