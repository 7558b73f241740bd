#include "scene/ITexture.h"

namespace Mox {

ITexture::~ITexture() = default;

} // namespace Mox
