#pragma once
#include "y3dwrite/Y3DWriter.h"

#include <cstdint>
#include <string>

namespace Mox {

// Reads the text description of a media folder (the format is in docs/scene-description.md)
// into `folder`, appending to what it holds. `include` paths are taken relative to
// `baseFolder`. False, with `error` naming the line, at the first line it cannot read.
bool Y3DParseDescription(const std::string& text, const std::string& baseFolder,
                         Y3DFolderSpec& folder, std::string& error);

// A record kind given as a number (decimal, or hexadecimal after "0x") or by its name
// ("mesh", "script", ...).
bool Y3DParseKind(const std::string& word, uint16_t& kind);

} // namespace Mox
