#pragma once
#include "foundation/Array.h"
#include "foundation/CString.h"
#include "gui/IGuiCacheItem.h"

namespace Mox {

struct SRTFontInfo;

// A block of text wrapped to a box width, rows one and a half line heights apart; (x, y)
// is the first row's pen on its baseline.
class GuiCacheTextBox : public IGuiCacheItem
{
public:
    // y is the first baseline; the text is wrapped at once.
    GuiCacheTextBox(SRTFontInfo* font, const CString& text, float x, float y, float width);

    void Initialize(GuiVertexArray& vertices, GuiBatchArray& batches, unsigned& vertexCursor,
                    unsigned& batchCursor) override;
    unsigned EmittedVertices() const override { return vertexCount; }

    // (x, y) is the top of the first row.
    void SetPosition(float left, float top);
    void SetText(const CString& value);
    const char* GetText() const { return text.Data(); }
    float GetX() const { return x; }
    float GetY() const { return y; } // the first baseline
    float GetW() const { return w; }
    float GetH() const { return h; }
    // Wraps again.
    void SetW(float value);

    // Breaks the text into rows: at a line break, or before the glyph that reaches the box
    // width, after the last space of the row when it has one. Every row takes at least one
    // byte, so a glyph wider than the box, or a box of no width, still moves on a glyph per
    // row. Spaces and line breaks at the end of the text make no row. An empty text keeps
    // the height.
    void UpdateRows();

    CString text;
    // Doubling: a text of many rows must not copy the list made so far for each new one.
    Array<CString, true, false> rows;
    float x, y;
    float w;
    float h;
    SRTFontInfo* font; // not owned
    uint32_t vertexCount = 0;
};

} // namespace Mox
