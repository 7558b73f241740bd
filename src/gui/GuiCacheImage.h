#pragma once
#include "gui/IGuiCacheItem.h"

namespace Mox {

// A drawn size and texture transform for an image item: the texture's corners are turned
// and scaled by (a, b, c, d) about the image's centre in the page and shifted by (e, f)
// times the image's extent there.
struct SGuiCacheImageClipInfo
{
    float w, h;
    float a, b, c, d, e, f;
};

// One packed image drawn as a quad at (x, y).
class GuiCacheImage : public IGuiCacheItem
{
public:
    GuiCacheImage(SRTImageInfo* info, float x, float y);
    ~GuiCacheImage() override;

    void Initialize(GuiVertexArray& vertices, GuiBatchArray& batches, unsigned& vertexCursor,
                    unsigned& batchCursor) override;
    // Six, or none for an image no atlas page could hold (it was never placed).
    unsigned EmittedVertices() const override { return Placed() ? 6 : 0; }

    float GetX() const { return x; }
    float GetY() const { return y; }
    void SetX(float value);
    void SetY(float value);
    // The clip record's size when there is one, else the item's.
    float GetW() const;
    float GetH() const;
    void SetW(float value);
    void SetH(float value);
    // Takes ownership.
    void SetClipInfo(SGuiCacheImageClipInfo* clip);
    // Marks the item dirty: callers change the record through the pointer.
    SGuiCacheImageClipInfo* GetClipInfo();

    bool Placed() const;

    SGuiCacheImageClipInfo* clipInfo = nullptr; // owned
    float x, y;
    float w, h;
    SRTImageInfo* info; // not owned: the cache keeps infos for the whole run
};

// A texture coordinate after the clip transform, narrowed to 16 bits through a wide
// integer: past 32767 it wraps, as a short would, instead of an out-of-range conversion.
int16_t GuiClipCoordinate(float value);

} // namespace Mox
