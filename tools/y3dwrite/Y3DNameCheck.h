#pragma once
#include "y3dwrite/Y3DWriter.h"

#include <string>
#include <vector>

namespace Mox {

// One line per name a typed record of `folder` uses that no record of the description
// defines with a kind the loader would take for it ("line 12: material \"paint\" uses
// texture \"tiles\", which nothing in the description defines"), in the description's
// order. Records of every file count, as the loader finds them through the index.
std::vector<std::string> Y3DUndefinedNames(const Y3DFolderSpec& folder);

} // namespace Mox
