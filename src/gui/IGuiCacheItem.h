#pragma once
#include "gui/SGuiVtx.h"
#include "gui/SRTImageInfo.h"
#include <cstdint>

namespace Mox {

class GuiCache;
struct SRTFontInfo;

// The drawable half of a GUI element: keeps its quads up to date in the cache's shared
// vertex and batch arrays. A change marks it dirty; the cache's next update re-emits it
// and every item made after it, and leaves the arrays alone while nothing changed.
class IGuiCacheItem
{
public:
    IGuiCacheItem() = default;
    virtual ~IGuiCacheItem();
    IGuiCacheItem(const IGuiCacheItem&) = delete;
    IGuiCacheItem& operator=(const IGuiCacheItem&) = delete;

    // One step of the cache's frame update: an item that is dirty, or any item once an
    // earlier one was re-emitted (`rebuilding`), cuts the arrays back to the cursors (the
    // first such item only) and emits anew; the cursors move past what a visible item
    // emitted.
    void Update(bool& rebuilding, GuiVertexArray& vertices, GuiBatchArray& batches,
                unsigned& vertexCursor, unsigned& batchCursor);
    // Appends the item's quads at the end of both arrays; the cursors are not used.
    virtual void Initialize(GuiVertexArray& vertices, GuiBatchArray& batches,
                            unsigned& vertexCursor, unsigned& batchCursor) = 0;
    // Vertices the last emission appended.
    virtual unsigned EmittedVertices() const = 0;

    bool IsVisible() const { return visible; }
    // Dirty only when the value changes.
    void SetVisible(bool value);
    uint32_t GetColor() const { return color; }
    // Dirty even when the colour is the same.
    void SetColor(uint32_t value);

    bool visible = true;
    uint32_t color = 0xFFFFFFFFu; // opaque white; red in the lowest byte
    bool dirty = true;            // a new item is emitted in the next frame
    uint32_t batchWords = 0;      // batch words the last emission appended

protected:
    // Sets `dirty` and tells the cache where its next update must start.
    void MarkDirty();
    // Appends a batch (page, first vertex) unless the last batch is on `page` already.
    void CheckBatch(uint32_t page, const GuiVertexArray& vertices, GuiBatchArray& batches);
    // Six vertices of the rectangle (left, top, right, bottom) in the item's colour, the
    // corners given as the source's top-left, top-right, bottom-right, bottom-left.
    void EmitQuad(GuiVertexArray& vertices, float left, float top, float right, float bottom,
                  const SGuiCorner* corners);
    // The glyph quads of `count` bytes on one line from the pen at (x, baseline), as
    // GuiTextRun measures them; answers the vertices appended.
    unsigned EmitText(GuiVertexArray& vertices, GuiBatchArray& batches, const SRTFontInfo& font,
                      const char* text, uint32_t count, float x, float baseline);

private:
    friend class GuiCache;
    GuiCache* cache_ = nullptr; // the cache that made it and outlives it; null when alone
    uint32_t order_ = 0;        // its place in the cache's items
    // The cursors just after it in the last update that reached it, where the next item's
    // update can start.
    unsigned vertexEnd_ = 0;
    unsigned batchEnd_ = 0;
};

} // namespace Mox
