#pragma once
#include "y3dwrite/Y3DWriter.h"

#include <string>
#include <vector>

namespace Mox {

// One line per name a typed record of `folder` uses that no record of the descriptions
// defines with a kind the loader would take for it ("line 12: material \"paint\" uses
// texture \"tiles\", which nothing in the description defines"), in the description's
// order. Records of every file count, as the loader finds them through the index.
std::vector<std::string> Y3DUndefinedNames(const Y3DFolderSpec& folder);

// One line per record that shares its name with a record written before it, of a kind the
// loader looks up together with it (any two nodes, any two shapes, any two constraints, or
// the same kind), naming both files ("node \"floor\" is defined in level1.y3d and again in
// level2.y3d; the player uses the first for both"). Names are shared by all the scene files
// of a game, and the loader takes the first record of a name in the index's order, except
// for scripts, where it runs the last ("...; the player runs the later one"). The line
// starts with the place of the later record, when the description gave one.
std::vector<std::string> Y3DDoubleDefinitions(const Y3DFolderSpec& folder);

} // namespace Mox
