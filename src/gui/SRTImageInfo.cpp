#include "gui/SRTImageInfo.h"
#include "gui/SImageResource.h"

namespace Mox {

SRTImageInfo* SRTImageInfoCreate(const CString& name, const SImageResource* image)
{
    auto* info = new SRTImageInfo;
    info->name = name;
    // Sides wider than 16 bits can never be placed on a page; they only keep their low bits.
    info->width = uint16_t(image->width);
    info->height = uint16_t(image->height);
    return info;
}

} // namespace Mox
