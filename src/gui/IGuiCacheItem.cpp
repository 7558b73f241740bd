/*
 * Implements an item's step in the cache's frame update and the helpers that subclasses use to
 * append quads and batches. When an item has not changed, Update leaves its earlier output in
 * place and only moves the cursors past it. When an item is dirty, Update cuts both arrays back at
 * the cursors and calls Initialize to append anew. Once that happens, `rebuilding` stays set for
 * the rest of the update. MarkDirty reports `order_` to the owning cache so its next update starts
 * there.
 */
#include "gui/IGuiCacheItem.h"
#include "gui/GuiCache.h"
#include "gui/GuiTextRun.h"
#include "gui/SRTFontInfo.h"

namespace Mox {

IGuiCacheItem::~IGuiCacheItem() = default;

void IGuiCacheItem::Update(bool& rebuilding, GuiVertexArray& vertices, GuiBatchArray& batches,
                           unsigned& vertexCursor, unsigned& batchCursor)
{
    // An earlier item already cut the arrays, so this one just appends; a hidden item appends
    // nothing.
    if (rebuilding)
    {
        if (visible)
            Initialize(vertices, batches, vertexCursor, batchCursor);
        dirty = false;
    }
    else if (dirty)
    {
        // Everything from here on is emitted anew; the arrays keep their room.
        vertices.length = vertexCursor;
        batches.length = batchCursor;
        // Every later item's old output lay beyond the cut, so they must all re-emit.
        rebuilding = true;
        dirty = false;
        if (visible)
            Initialize(vertices, batches, vertexCursor, batchCursor);
    }
    // An unchanged visible item's old run is stepped over using the counts from its last emission:
    // a cursor of 120 and 12 emitted vertices gives 132.
    if (visible)
    {
        vertexCursor += EmittedVertices();
        batchCursor += batchWords;
    }
    vertexEnd_ = vertexCursor;
    batchEnd_ = batchCursor;
}

void IGuiCacheItem::SetVisible(bool value)
{
    if (visible == value)
        return;
    visible = value;
    MarkDirty();
}

void IGuiCacheItem::SetColor(uint32_t value)
{
    color = value;
    MarkDirty();
}

void IGuiCacheItem::MarkDirty()
{
    dirty = true;
    if (cache_)
        cache_->NoteDirty(order_);
}

void IGuiCacheItem::CheckBatch(uint32_t page, const GuiVertexArray& vertices,
                               GuiBatchArray& batches)
{
    // The page sits two words from the end, in the last (page, first vertex) pair. If the last
    // pair is (3, 60), a glyph on page 3 adds nothing and one on page 4 appends (4,
    // vertices.length).
    if (batches.length == 0 || batches.data[batches.length - 2] != page)
    {
        batches.Add(page);
        batches.Add(vertices.length);
        batchWords += 2;
    }
}

void IGuiCacheItem::EmitQuad(GuiVertexArray& vertices, float left, float top, float right,
                             float bottom, const SGuiCorner* corners)
{
    auto vertex = [&](float x, float y, unsigned corner) {
        vertices.Add({x, y, int16_t(corners[corner].u), int16_t(corners[corner].v), color});
    };
    // Two triangles sharing the bottom-right to top-left diagonal.
    vertex(left, bottom, kCornerBottomLeft);
    vertex(right, bottom, kCornerBottomRight);
    vertex(left, top, kCornerTopLeft);
    vertex(left, top, kCornerTopLeft);
    vertex(right, bottom, kCornerBottomRight);
    vertex(right, top, kCornerTopRight);
}

unsigned IGuiCacheItem::EmitText(GuiVertexArray& vertices, GuiBatchArray& batches,
                                 const SRTFontInfo& font, const char* text, uint32_t count, float x,
                                 float baseline)
{
    unsigned emitted = 0;
    float pen = x;
    for (uint32_t index = 0; index < count; ++index)
    {
        const auto character = static_cast<unsigned char>(text[index]);
        // A space skips the glyph lookup and only advances the pen.
        const int glyph = character == ' ' ? -1 : font.FindGlyph(character);
        // A glyph no page could hold was never placed: it moves the pen, but draws nothing.
        if (glyph >= 0 && GuiFitsAPage(font.widths[glyph], font.heights[glyph]))
        {
            CheckBatch(font.pages[glyph], vertices, batches);
            const float left = pen + float(font.xOffsets[glyph]);
            const float top = baseline - float(font.yOffsets[glyph]);
            EmitQuad(vertices, left, top, left + float(font.widths[glyph]),
                     top + float(font.heights[glyph]), font.uvs[glyph].c);
            // For example, "a b" with both glyphs found returns 12.
            emitted += 6;
        }
        pen += GuiTextAdvance(font, character);
    }
    return emitted;
}

} // namespace Mox
