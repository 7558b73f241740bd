#pragma once
#include "y3dwrite/Y3DWriter.h"

#include <cstdint>
#include <string>

namespace Mox {

// Reads the text description of a media folder (the format is in docs/scene-description.md)
// into `folder`, appending to what it holds. `include` paths are taken relative to
// `baseFolder`. False, with `error` naming the line, at the first line it cannot read.
// `sourceName`, the description's own name, marks its records and name uses, so that
// warnings over several descriptions name the one they come from; its files start anew
// with its own `file` lines.
bool Y3DParseDescription(const std::string& text, const std::string& baseFolder,
                         Y3DFolderSpec& folder, std::string& error,
                         const std::string& sourceName = std::string());

// A record kind given as a number (decimal, or hexadecimal after "0x") or by its name
// ("mesh", "script", ...).
bool Y3DParseKind(const std::string& word, uint16_t& kind);

} // namespace Mox
