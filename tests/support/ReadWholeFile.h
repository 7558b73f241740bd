#pragma once
#include <fstream>
#include <sstream>
#include <string>

namespace Mox::TestSupport {

// The bytes of the file at `path`; empty when it cannot be read.
inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

} // namespace Mox::TestSupport
