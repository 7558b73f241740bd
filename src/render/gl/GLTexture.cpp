/*
 * Turns a raw texture record into one GL texture object. GLTextureLevelPlan picks the stored
 * levels GL receives and the GL level each becomes. The constructor creates and binds the object,
 * sets clamped wrapping and linear filtering (mipmapped when the record has mipmaps), and then
 * Upload sends each planned level in one of three ways: as plain pixels, as compressed PVRTC, or
 * as RGBA decoded here when the extension string lacks the PVRTC name. Creation and deletion
 * change the binding behind the state cache, so both call Forget first, while Bind goes through
 * the cache.
 */
#include "render/gl/GLTexture.h"
#include "render/gl/GLStateCache.h"
#include "render/gl/PvrtcDecoder.h"
#include "scene/FTexture.h"
#include "scene/RecordLimits.h"
#include "scene/STexture.h"
#include <GLES/gl.h>
#include <GLES/glext.h>
#include <cstdio>
#include <cstring>
#include <utility>

namespace Mox {

namespace {

bool IsPvrtcTwoBitsPerPixel(uint8_t type)
{
    // These two types make the decoder use 8-pixel-wide blocks.
    return type == kPixelPvrtc2RGB || type == kPixelPvrtc2RGBA;
}

bool IsPvrtcWithoutAlpha(uint8_t type)
{
    return type == kPixelPvrtc2RGB || type == kPixelPvrtc4RGB;
}

// GL samples alpha 1 from an RGB format, whatever alpha the colour words carry.
void MakeOpaque(std::vector<uint8_t>& rgba)
{
    // Alpha is every fourth byte starting at 3. For example, a 16-byte buffer of four pixels gets
    // bytes 3, 7, 11 and 15 set.
    for (size_t alpha = 3; alpha < rgba.size(); alpha += 4)
        rgba[alpha] = 255;
}

GLenum PvrtcFormat(uint8_t type)
{
    switch (type)
    {
    case kPixelPvrtc2RGB:
        return GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG;
    case kPixelPvrtc2RGBA:
        return GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG;
    case kPixelPvrtc4RGB:
        return GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG;
    // Only PVRTC types reach here, because Upload calls this only for them, so the default stands
    // for the 4 bpp RGBA type.
    default:
        return GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG;
    }
}

// Whole names only: another extension's name can begin with this one's.
bool ContextOffersPvrtc()
{
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensions)
        return false;
    const char name[] = "GL_IMG_texture_compression_pvrtc";
    const size_t nameLength = sizeof(name) - 1;
    // The loop walks space-separated words. A longer name that starts with this one has a
    // different length and does not match. Leading or repeated spaces give a zero-length word, and
    // the loop steps past it.
    for (const char* word = extensions; *word;)
    {
        const size_t wordLength = std::strcspn(word, " ");
        if (wordLength == nameLength && std::strncmp(word, name, nameLength) == 0)
            return true;
        word += wordLength;
        word += std::strspn(word, " ");
    }
    return false;
}

} // namespace

std::vector<GLTextureLevel> GLTextureLevelPlan(const STexture& record, bool skipFirstMipLevel)
{
    std::vector<GLTextureLevel> levels;
    const uint8_t type = record.type;
    // Larger sides are refused when records are made; their sizes would not be measurable.
    if ((type != kPixelRGB && type != kPixelRGBA && type != kPixelRGB565 &&
         !IsPvrtcPixelType(type)) ||
        record.width > MaxTextureSide || record.height > MaxTextureSide)
        return levels;
    // Only 4 bpp PVRTC records ever lose their largest level.
    const bool skipFirst =
        skipFirstMipLevel && (type == kPixelPvrtc4RGB || type == kPixelPvrtc4RGBA);
    const std::vector<STextureLevel> stored =
        STextureLevelPlan(type, record.width, record.height, record.hasMipmaps);
    // When skipping, stored level 1 becomes GL level 0, level 2 becomes 1, and so on.
    for (unsigned int level = skipFirst ? 1 : 0; level < stored.size(); ++level)
    {
        const STextureLevel& from = stored[level];
        levels.push_back({skipFirst ? level - 1 : level, from.width, from.height,
                          size_t(from.offset), size_t(from.dataSize)});
    }
    return levels;
}

bool GLTexture::skipFirstMipLevel = false;

GLTexture::GLTexture(STexture** record, std::shared_ptr<GLStateCache> stateCache)
    : stateCache_(std::move(stateCache))
{
    // What follows binds and sets the environment without the shadow.
    if (stateCache_)
        stateCache_->Forget();
    glGenTextures(1, &textureName);
    glBindTexture(GL_TEXTURE_2D, textureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A null record gets plain linear minification.
    const bool hasMipmaps = *record && (*record)->hasMipmaps;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    hasMipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    // This sets the environment of whichever unit is active, outside the shadow that Forget just
    // cleared.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    if (*record)
        Upload(**record);
    // The record is released whether or not anything was uploaded.
    STextureRelease(record);
}

GLTexture::~GLTexture()
{
    // A zero name is neither forgotten nor deleted.
    if (textureName != 0)
    {
        // GL unbinds a deleted texture, and its name may come back for the next one.
        if (stateCache_)
            stateCache_->Forget();
        glDeleteTextures(1, &textureName);
    }
}

void GLTexture::Bind(unsigned int)
{
    // The unit argument is ignored; the texture goes to whichever unit is active.
    GLStateCache::BindTexture2D(stateCache_.get(), textureName);
}

void GLTexture::Upload(const STexture& record)
{
    const std::vector<GLTextureLevel> levels = GLTextureLevelPlan(record, skipFirstMipLevel);
    if (levels.empty())
        return;
    // FTexture is given a copy's address because record is const.
    STexture measured = record;
    // With no pixels, blockSize is 0, so every level of non-zero size fails the check below and is
    // left out with a printed line.
    const size_t blockSize = record.pixels ? FTexture(&measured).GetTextureDataSize() : 0;
    const bool pvrtc = IsPvrtcPixelType(record.type);
    // The extension string is searched once per upload, not once per level.
    const bool decode = pvrtc && !ContextOffersPvrtc();
    // RGB565 also uses GL_RGB, and the 5-6-5 component type tells its words apart.
    const GLenum format = record.type == kPixelRGBA ? GL_RGBA : GL_RGB;
    // GL takes 5-6-5 words in host order as they are stored.
    const GLenum componentType =
        record.type == kPixelRGB565 ? GL_UNSIGNED_SHORT_5_6_5 : GL_UNSIGNED_BYTE;

    // Rows are tightly packed: an RGB row of an odd width is no multiple of GL's default 4.
    GLint oldAlignment = 4;
    // The old alignment is read so that it can be put back after the loop.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &oldAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<uint8_t> rgba;
    for (const GLTextureLevel& level : levels)
    {
        // A short block (a small PVRTC image without mipmaps has less than the 32 bytes GL
        // reads) must not be read past its end.
        if (level.offset > blockSize || level.dataSize > blockSize - level.offset)
        {
            std::printf("ERROR: texture level %u (%ux%u) reaches past its pixel data; left out\n",
                        level.glLevel, level.width, level.height);
            continue;
        }
        const uint8_t* data = record.pixels + level.offset;
        if (!pvrtc)
        {
            glTexImage2D(GL_TEXTURE_2D, GLint(level.glLevel), GLint(format), GLsizei(level.width),
                         GLsizei(level.height), 0, format, componentType, data);
        }
        else if (!decode)
        {
            glCompressedTexImage2D(GL_TEXTURE_2D, GLint(level.glLevel), PvrtcFormat(record.type),
                                   GLsizei(level.width), GLsizei(level.height), 0,
                                   GLsizei(level.dataSize), data);
        }
        else
        {
            // One buffer is reused across levels and resized to four bytes for each pixel of the
            // current level.
            rgba.resize(size_t(level.width) * level.height * 4);
            if (!PvrtcDecodeLevel(data, level.dataSize, level.width, level.height,
                                  IsPvrtcTwoBitsPerPixel(record.type), rgba.data()))
            {
                std::printf("ERROR: PVRTC texture level %u (%ux%u) cannot be decoded; left out\n",
                            level.glLevel, level.width, level.height);
                continue;
            }
            if (IsPvrtcWithoutAlpha(record.type))
                MakeOpaque(rgba);
            // Decoded levels always go to GL as RGBA bytes, including those of the RGB types.
            glTexImage2D(GL_TEXTURE_2D, GLint(level.glLevel), GL_RGBA, GLsizei(level.width),
                         GLsizei(level.height), 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        }
    }
    // The loop only continues, never returns early, so the alignment is restored after every
    // level.
    glPixelStorei(GL_UNPACK_ALIGNMENT, oldAlignment);
}

} // namespace Mox
