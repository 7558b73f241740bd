/*
 * Measures and draws one line of text, with its pen on the baseline. The width is cached and
 * measured again only while it is 0. Initialize records how many vertices EmitText wrote, which
 * EmittedVertices reports.
 */
#include "gui/GuiCacheLabel.h"
#include "gui/GuiTextRun.h"
#include "gui/SRTFontInfo.h"

namespace Mox {

float GuiBaselineBelow(const SRTFontInfo& font, float top)
{
    // The quarter is taken on integers: a line height of 21 gives 63 / 4 = 15.
    return top + float(unsigned(font.lineHeight) * 3 / 4);
}

GuiCacheLabel::GuiCacheLabel(SRTFontInfo* labelFont, const CString& labelText, float left,
                             float top)
    : text(labelText), x(left), y(top), h(labelFont->lineHeight), font(labelFont)
{}

void GuiCacheLabel::SetPosition(float left, float top)
{
    x = left;
    y = GuiBaselineBelow(*font, top);
    MarkDirty();
}

void GuiCacheLabel::SetText(const CString& value)
{
    text = value;
    // Zero makes the next GetW measure the new text.
    width = 0;
    MarkDirty();
}

float GuiCacheLabel::GetW()
{
    // An empty text measures 0, so it is measured again on every call.
    if (width == 0)
        width = GuiTextWidth(*font, text.Data(), text.Length());
    return width;
}

void GuiCacheLabel::Initialize(GuiVertexArray& vertices, GuiBatchArray& batches, unsigned&,
                               unsigned&)
{
    batchWords = 0;
    vertexCount = EmitText(vertices, batches, *font, text.Data(), text.Length(), x, y);
}

} // namespace Mox
