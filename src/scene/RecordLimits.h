#pragma once
#include <cstdint>

namespace Mox {

// Largest data block (vertex, index or pixel block) an editor allocates. Sizes
// come from file headers: anything larger is a broken or hostile file, refused
// before it can be allocated or wrapped into a short buffer.
constexpr uint64_t MaxBlockBytes = 256ull * 1024 * 1024;

// Largest texture side an editor accepts; beyond any GL ES texture size.
constexpr uint32_t MaxTextureSide = 4096;

} // namespace Mox
