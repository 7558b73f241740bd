#pragma once
#include "foundation/CString.h"
#include "gui/IGuiCacheItem.h"

namespace Mox {

struct SRTFontInfo;

// One line of text in a packed font, its pen starting at (x, y) on the baseline.
class GuiCacheLabel : public IGuiCacheItem
{
public:
    // y is the baseline.
    GuiCacheLabel(SRTFontInfo* font, const CString& text, float x, float y);

    void Initialize(GuiVertexArray& vertices, GuiBatchArray& batches, unsigned& vertexCursor,
                    unsigned& batchCursor) override;
    unsigned EmittedVertices() const override { return vertexCount; }

    // (x, y) is the top of the line; the baseline lies three quarters of the line
    // height (rounded down) below it.
    void SetPosition(float left, float top);
    void SetText(const CString& value);
    const char* GetText() const { return text.Data(); }
    float GetX() const { return x; }
    float GetY() const { return y; } // the baseline
    // The measured width, measured again while it is 0.
    float GetW();
    float GetH() const { return h; }

    CString text;
    float x, y;
    float width = 0;
    float h;
    SRTFontInfo* font; // not owned
    uint32_t vertexCount = 0;
};

// The baseline of a line of text whose top is `top`.
float GuiBaselineBelow(const SRTFontInfo& font, float top);

} // namespace Mox
