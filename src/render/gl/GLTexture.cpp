#include "render/gl/GLTexture.h"
#include "render/gl/PvrtcDecoder.h"
#include "scene/FTexture.h"
#include "scene/RecordLimits.h"
#include "scene/STexture.h"
#include <GLES/gl.h>
#include <GLES/glext.h>
#include <cstdio>
#include <cstring>

namespace Mox {

namespace {

bool IsPvrtc(uint8_t type)
{
    return type == 5 || type == 6 || type == 9 || type == 10;
}

bool IsPvrtcTwoBitsPerPixel(uint8_t type)
{
    return type == 5 || type == 6;
}

bool IsPvrtcWithoutAlpha(uint8_t type)
{
    return type == 5 || type == 9;
}

// GL samples alpha 1 from an RGB format, whatever alpha the colour words carry.
void MakeOpaque(std::vector<uint8_t>& rgba)
{
    for (size_t alpha = 3; alpha < rgba.size(); alpha += 4)
        rgba[alpha] = 255;
}

// Bytes of one level as the record stores it, given GL's PVRTC floor of one block set.
size_t LevelDataSize(uint8_t type, unsigned int width, unsigned int height)
{
    if (IsPvrtc(type))
        return PvrtcLevelDataSize(width, height, IsPvrtcTwoBitsPerPixel(type));
    return size_t(width) * height * (type == 1 ? 3 : 4);
}

// A side halves down to 1 and stays there, so a non-square chain keeps its last levels.
unsigned int NextSide(unsigned int side)
{
    return side > 1 ? side >> 1 : 1;
}

GLenum PvrtcFormat(uint8_t type)
{
    switch (type)
    {
    case 5:
        return GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG;
    case 6:
        return GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG;
    case 9:
        return GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG;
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
    if ((type != 1 && type != 2 && !IsPvrtc(type)) || record.width > MaxTextureSide ||
        record.height > MaxTextureSide)
        return levels;
    const bool skipFirst = skipFirstMipLevel && (type == 9 || type == 10);

    unsigned int width = record.width;
    unsigned int height = record.height;
    size_t offset = 0;
    for (unsigned int level = 0;; ++level)
    {
        const size_t dataSize = LevelDataSize(type, width, height);
        if (!(skipFirst && level == 0))
            levels.push_back({skipFirst ? level - 1 : level, width, height, offset, dataSize});
        if (!record.hasMipmaps || (width <= 1 && height <= 1))
            return levels;
        offset += dataSize;
        width = NextSide(width);
        height = NextSide(height);
    }
}

bool GLTexture::skipFirstMipLevel = false;

GLTexture::GLTexture(STexture** record)
{
    glGenTextures(1, &textureName);
    glBindTexture(GL_TEXTURE_2D, textureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const bool hasMipmaps = *record && (*record)->hasMipmaps;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    hasMipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    if (*record)
        Upload(**record);
    STextureRelease(record);
}

GLTexture::~GLTexture()
{
    if (textureName != 0)
        glDeleteTextures(1, &textureName);
}

void GLTexture::Bind(unsigned int)
{
    glBindTexture(GL_TEXTURE_2D, textureName);
}

void GLTexture::Upload(const STexture& record)
{
    const std::vector<GLTextureLevel> levels = GLTextureLevelPlan(record, skipFirstMipLevel);
    if (levels.empty())
        return;
    STexture measured = record;
    const size_t blockSize = record.pixels ? FTexture(&measured).GetTextureDataSize() : 0;
    const bool pvrtc = IsPvrtc(record.type);
    const bool decode = pvrtc && !ContextOffersPvrtc();
    const GLenum format = record.type == 1 ? GL_RGB : GL_RGBA;

    // Rows are tightly packed: an RGB row of an odd width is no multiple of GL's default 4.
    GLint oldAlignment = 4;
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
                         GLsizei(level.height), 0, format, GL_UNSIGNED_BYTE, data);
        }
        else if (!decode)
        {
            glCompressedTexImage2D(GL_TEXTURE_2D, GLint(level.glLevel), PvrtcFormat(record.type),
                                   GLsizei(level.width), GLsizei(level.height), 0,
                                   GLsizei(level.dataSize), data);
        }
        else
        {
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
            glTexImage2D(GL_TEXTURE_2D, GLint(level.glLevel), GL_RGBA, GLsizei(level.width),
                         GLsizei(level.height), 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        }
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, oldAlignment);
}

} // namespace Mox
