#pragma once
#include "gui/GuiCacheImage.h"
#include "gui/GuiDrawnItem.h"

namespace Mox {

// A packed image placed by its anchors.
class GuiImage : public GuiDrawnItem<GuiImage>
{
public:
    // The cached image's size (its clip size when clipped), then layout; nothing without one.
    virtual void SetWidth(float width);
    virtual void SetHeight(float height);
    // No layout.
    virtual void SetImage(GuiCacheImage* drawn) { image = drawn; }
    virtual GuiCacheImage* GetImage() { return image; }
    // Draws the image at w x h: a clip record with the identity transform, or a new size
    // for the one it has. No layout.
    virtual void SetClipping(float w, float h);
    // The texture transform a, b, c, d, e, f from m[0] to m[5]; a new clip record keeps
    // the image's current size. No layout.
    virtual void SetClipMatrix(const float* m);

    GuiCacheImage* image = nullptr; // not owned: the GUI cache keeps it

    GuiCacheImage* Drawn() { return image; }

protected:
    void Place() override;
};

} // namespace Mox
