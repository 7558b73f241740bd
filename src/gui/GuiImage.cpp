/*
 * Forwards size and clip changes from a laid-out image to its cached draw item, doing nothing
 * while there is none.
 */
#include "gui/GuiImage.h"
#include "gui/GuiCacheImage.h"

namespace Mox {

void GuiImage::SetWidth(float width)
{
    if (!image)
        return;
    image->SetW(width);
    Layout();
}

void GuiImage::SetHeight(float height)
{
    if (!image)
        return;
    image->SetH(height);
    Layout();
}

void GuiImage::SetClipping(float w, float h)
{
    if (!image)
        return;
    // GetClipInfo has already marked the item dirty, so the record can be changed in place.
    if (SGuiCacheImageClipInfo* clip = image->GetClipInfo())
    {
        clip->w = w;
        clip->h = h;
        return;
    }
    // a = d = 1 with the other factors 0 is the identity, so only the size changes.
    image->SetClipInfo(new SGuiCacheImageClipInfo{w, h, 1, 0, 0, 1, 0, 0});
}

void GuiImage::SetClipMatrix(const float* m)
{
    if (!image)
        return;
    SGuiCacheImageClipInfo* clip = image->GetClipInfo();
    if (!clip)
    {
        // With no record yet, GetW and GetH still give the item's own size.
        clip = new SGuiCacheImageClipInfo{image->GetW(), image->GetH(), 1, 0, 0, 1, 0, 0};
        image->SetClipInfo(clip);
    }
    clip->a = m[0];
    clip->b = m[1];
    clip->c = m[2];
    clip->d = m[3];
    clip->e = m[4];
    clip->f = m[5];
}

void GuiImage::Place()
{
    PlaceImage(image);
}

} // namespace Mox
