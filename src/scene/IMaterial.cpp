/*
 * Out-of-line destructor and the do-nothing default for texture matrices.
 */
#include "scene/IMaterial.h"

namespace Mox {

IMaterial::~IMaterial() = default;

void IMaterial::SetTextureMatrix(const float*, unsigned int)
{}

} // namespace Mox
