#pragma once
#include "scene/STexture.h"

namespace Mox {

// Makes a raw texture record, or works on an existing one without owning it:
// sizes, mip levels, single pixels and the mipmap chain. The editor never
// frees its record except through Release; whoever takes it with GetData owns
// it. Mip levels halve each side (integer halving, never below 1; a side of 0
// counts as 1) until both are 1; level 0 is the image itself.
class FTexture
{
public:
    FTexture();
    // Wraps `texture` without copying or owning it.
    explicit FTexture(STexture* texture);
    virtual ~FTexture();

    virtual void Release();
    virtual void Create();
    // Refuses, leaving `record` null, a side past MaxTextureSide. Within that
    // limit no pixel block can exceed MaxBlockBytes.
    virtual void Create(unsigned int width, unsigned int height, char type, bool mipmaps);
    // colour is 0xRRGGBBAA; types 1, 2 and 3 only, with no bounds test.
    virtual void SetPixel(unsigned int x, unsigned int y, unsigned int colour);
    virtual unsigned int GetPixelSize();
    // Bytes of all pixel data. A record with a side past MaxTextureSide (only
    // a record built by hand can have one) has no valid size and gives 0.
    virtual unsigned int GetTextureDataSize();
    virtual STexture* GetData();
    virtual unsigned int GetWidth();
    virtual unsigned int GetHeight();
    virtual unsigned char GetType();
    virtual bool HasMipmaps();
    virtual unsigned int GetMipmapCount();
    // First byte of `level`; a level past the last gives the end of the data.
    virtual unsigned char* GetMipmap(unsigned int level);
    // Builds the chain of an uncompressed texture by point sampling. An image
    // with a side of 0 has nothing to sample and is left as it is.
    virtual void CreateMipmaps();

    STexture* record;
};

} // namespace Mox
