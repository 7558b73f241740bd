/*
 * Draws one packed image as a quad, either plainly at its own size or, when a clip record is set,
 * at the record's size with its texture corners transformed about the image's centre in the page.
 * Every setter marks the item dirty so the cache re-emits it. Initialize resets the batch count
 * and skips an image no page could hold, so it emits nothing, matching the zero that
 * EmittedVertices reports for it.
 */
#include "gui/GuiCacheImage.h"
#include "gui/GuiCache.h"
#include <cmath>

namespace Mox {

GuiCacheImage::GuiCacheImage(SRTImageInfo* image, float left, float top)
    : x(left), y(top), w(image->width), h(image->height), info(image)
{}

GuiCacheImage::~GuiCacheImage()
{
    delete clipInfo;
}

void GuiCacheImage::SetX(float value)
{
    x = value;
    MarkDirty();
}

void GuiCacheImage::SetY(float value)
{
    y = value;
    MarkDirty();
}

float GuiCacheImage::GetW() const
{
    // With a clip record the drawn size is the record's, so the item's own w and h are kept but
    // not used.
    return clipInfo ? clipInfo->w : w;
}

float GuiCacheImage::GetH() const
{
    return clipInfo ? clipInfo->h : h;
}

void GuiCacheImage::SetW(float value)
{
    (clipInfo ? clipInfo->w : w) = value;
    MarkDirty();
}

void GuiCacheImage::SetH(float value)
{
    (clipInfo ? clipInfo->h : h) = value;
    MarkDirty();
}

void GuiCacheImage::SetClipInfo(SGuiCacheImageClipInfo* clip)
{
    // Handing in the record already held must not free it before it is stored again.
    if (clip != clipInfo)
        delete clipInfo;
    clipInfo = clip;
    MarkDirty();
}

SGuiCacheImageClipInfo* GuiCacheImage::GetClipInfo()
{
    // The caller may change the record through the returned pointer; marking here makes the next
    // Update re-emit the quad.
    MarkDirty();
    return clipInfo;
}

int16_t GuiClipCoordinate(float value)
{
    // Not a number, or beyond any page: no texel a sane transform reaches.
    if (!std::isfinite(value) || std::fabs(value) >= 2147483648.0f)
        return 0;
    // For example, 40000.7 truncates to 40000 in the wide integer and then wraps to -25536.
    return int16_t(uint16_t(int64_t(value)));
}

bool GuiCacheImage::Placed() const
{
    return GuiFitsAPage(info->width, info->height);
}

void GuiCacheImage::Initialize(GuiVertexArray& vertices, GuiBatchArray& batches, unsigned&,
                               unsigned&)
{
    batchWords = 0;
    if (!Placed())
        return;
    CheckBatch(info->page, vertices, batches);
    if (!clipInfo)
    {
        EmitQuad(vertices, x, y, x + w, y + h, info->uv);
        return;
    }

    const SGuiCacheImageClipInfo& clip = *clipInfo;
    const SGuiCorner* uv = info->uv;
    // The image's extent and centre in the page, on integers as the corners are.
    const int du = int(int16_t(uv[kCornerTopRight].u)) - int(int16_t(uv[kCornerBottomLeft].u));
    const int dv = int(int16_t(uv[kCornerBottomRight].v)) - int(int16_t(uv[kCornerTopLeft].v));
    const int cu = int(int16_t(uv[kCornerBottomLeft].u)) + int(std::floor(du / 2.0));
    const int cv = int(int16_t(uv[kCornerTopLeft].v)) + int(std::floor(dv / 2.0));
    SGuiCorner turned[kCornerCount];
    for (unsigned corner = 0; corner < kCornerCount; ++corner)
    {
        // Each corner is taken relative to the centre, run through the 2x2 matrix, moved back, and
        // shifted by e and f times the extent; with e = 0.5 and du = 50 every u moves by 25.
        const float u = float(int(int16_t(uv[corner].u)) - cu);
        const float v = float(int(int16_t(uv[corner].v)) - cv);
        const float tu = float(cu) + clip.a * u + clip.c * v + clip.e * float(du);
        const float tv = float(cv) + clip.b * u + clip.d * v + clip.f * float(dv);
        turned[corner].u = uint16_t(GuiClipCoordinate(tu));
        turned[corner].v = uint16_t(GuiClipCoordinate(tv));
    }
    // The clipped quad takes the corners one place round: its bottom-left shows the
    // source's top-left, and so on.
    const SGuiCorner shifted[kCornerCount] = {turned[kCornerTopRight], turned[kCornerBottomRight],
                                              turned[kCornerBottomLeft], turned[kCornerTopLeft]};
    // The quad takes the clip size, not the item's w and h.
    EmitQuad(vertices, x, y, x + clip.w, y + clip.h, shifted);
}

} // namespace Mox
