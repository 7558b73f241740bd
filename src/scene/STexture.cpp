#include "scene/STexture.h"

#include <cstring>

namespace Mox {

void STextureCopyRGBAData(STexture* texture, const unsigned char* rgba, unsigned int x,
                          unsigned int y, unsigned int width, unsigned int height, bool rotate)
{
    if (!texture || texture->type != 2)
        return;
    const size_t pitch = size_t(texture->width) * 4;
    uint8_t* corner = texture->pixels + size_t(y) * pitch + size_t(x) * 4;
    for (size_t row = 0; row < height; ++row)
    {
        uint8_t* target = corner + row * pitch;
        if (!rotate)
        {
            std::memcpy(target, rgba + row * width * 4, size_t(width) * 4);
            continue;
        }
        for (size_t column = 0; column < width; ++column)
        {
            const size_t source = size_t(height) * (width - 1 - column) + row;
            std::memcpy(target + column * 4, rgba + source * 4, 4);
        }
    }
}

void STextureRelease(STexture** texture)
{
    if (*texture)
    {
        delete[](*texture)->pixels;
        delete *texture;
    }
    *texture = nullptr;
}

} // namespace Mox
