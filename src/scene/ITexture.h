#pragma once
#include "foundation/CString.h"

namespace Mox {

// A named texture that materials and the GUI cache bind; the renderer
// supplies the real thing and its bind operation.
class ITexture
{
public:
    ITexture() = default;
    virtual ~ITexture();
    // Subclasses own GPU names; a copy would release them twice.
    ITexture(const ITexture&) = delete;
    ITexture& operator=(const ITexture&) = delete;

    CString name;
};

} // namespace Mox
