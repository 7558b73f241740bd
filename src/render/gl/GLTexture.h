#pragma once
#include "scene/ITexture.h"
#include <cstddef>
#include <memory>
#include <vector>

namespace Mox {

class GLStateCache;
struct STexture;

// One mip level of a texture record as GL is given it.
struct GLTextureLevel
{
    unsigned int glLevel; // the GL level it becomes; differs from its place when one is skipped
    unsigned int width;
    unsigned int height;
    size_t offset;   // first byte inside the record's pixel block
    size_t dataSize; // bytes GL reads from there
};

// The levels of `record` that go to GL, in upload order: every stored level of an RGB, RGBA,
// RGB565 or PVRTC record (none for other pixel types), each side halving with a floor of 1 as the
// record stores them, PVRTC levels at least 32 bytes. With `skipFirstMipLevel` a PVRTC 4 bpp
// record leaves out its largest level and the rest move up one GL level.
std::vector<GLTextureLevel> GLTextureLevelPlan(const STexture& record, bool skipFirstMipLevel);

// The engine's only texture: one GL texture object with every level of a raw record.
class GLTexture : public ITexture
{
public:
    // Uploads *record, then frees it and sets *record to null. PVRTC levels are decoded to
    // RGBA, opaque for the RGB types, where the context cannot sample PVRTC. A level that would
    // reach past the pixel block is left out with one printed line; a pixel type GL is not given,
    // or a null *record, leaves the object without an image. The texture stays bound on the active
    // unit. Binds through `stateCache` when given and makes it forget what it knows on creation
    // and deletion; shared, since a texture may be deleted after the render manager that made it.
    explicit GLTexture(STexture** record, std::shared_ptr<GLStateCache> stateCache = nullptr);
    ~GLTexture() override;

    // Binds to the active unit; callers select the unit first.
    virtual void Bind(unsigned int unit);

    // Set by the host on devices that should not spend memory on the largest level of
    // PVRTC 4 bpp textures; read whenever one is made.
    static bool skipFirstMipLevel;

    unsigned int textureName = 0;

private:
    std::shared_ptr<GLStateCache> stateCache_; // null: calls straight to GL
    void Upload(const STexture& record);
};

} // namespace Mox
