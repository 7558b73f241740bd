#include "gui/GuiCacheTextBox.h"
#include "gui/GuiCacheLabel.h"
#include "gui/GuiTextRun.h"
#include "gui/SRTFontInfo.h"

namespace Mox {

namespace {

// The bytes [begin, end) of `text` with spaces and then line breaks taken off both ends.
CString StrippedRow(const CString& text, uint32_t begin, uint32_t end)
{
    return text.Substring(begin, end - begin).Strip(' ').Strip('\n');
}

} // namespace

GuiCacheTextBox::GuiCacheTextBox(SRTFontInfo* boxFont, const CString& boxText, float left,
                                 float top, float width)
    : text(boxText), x(left), y(top), w(width), h(boxFont->lineHeight), font(boxFont)
{
    UpdateRows();
}

void GuiCacheTextBox::SetPosition(float left, float top)
{
    x = left;
    y = GuiBaselineBelow(*font, top);
    MarkDirty();
}

void GuiCacheTextBox::SetText(const CString& value)
{
    text = value;
    UpdateRows();
    MarkDirty();
}

void GuiCacheTextBox::SetW(float value)
{
    w = value;
    UpdateRows();
    MarkDirty();
}

void GuiCacheTextBox::UpdateRows()
{
    rows.Clear();
    const uint32_t length = text.Length();
    if (length == 0)
        return;
    const char* bytes = text.Data();
    uint32_t start = 0;
    uint32_t lastSpace = 0;
    uint32_t index = 0;
    float rowWidth = 0;
    // A row's width is counted from the byte after a break, so the byte a row begins
    // with after a wrap is not measured; the loop below keeps that rule.
    while (index < length)
    {
        const char character = bytes[index];
        if (character == '\n')
        {
            rows.Add(StrippedRow(text, start, index));
            while (index < length && (bytes[index] == '\n' || bytes[index] == ' '))
                ++index;
            start = lastSpace = index;
            rowWidth = 0;
            if (index == length)
                break;
        }
        else if (character == ' ')
        {
            lastSpace = index;
            ++index;
            rowWidth += GuiTextAdvance(*font, ' ');
            continue;
        }

        rowWidth += GuiTextAdvance(*font, static_cast<unsigned char>(bytes[index]));
        if (rowWidth >= w)
        {
            if (start < lastSpace)
            {
                rows.Add(StrippedRow(text, start, lastSpace));
                while (lastSpace < length && bytes[lastSpace] == ' ')
                    ++lastSpace;
                start = index = lastSpace;
            }
            else if (index > start + 1)
            {
                // One long word: cut before the byte ahead of the one that overflowed,
                // which opens the next row.
                rows.Add(text.Substring(start, index - 1 - start));
                start = lastSpace = index = index - 1;
            }
            else if (index == start + 1)
            {
                // The row holds one byte: it goes alone, and the overflowing one is
                // measured afresh on the next row.
                rows.Add(text.Substring(start, 1));
                start = lastSpace = index;
                --index;
            }
            else
            {
                // A glyph wider than the box on its own: a row of its own; the spaces
                // after it open no row.
                rows.Add(text.Substring(start, 1));
                start = index + 1;
                while (start < length && bytes[start] == ' ')
                    ++start;
                lastSpace = start;
                index = start - 1;
            }
            rowWidth = 0;
        }
        ++index;
    }
    if (start < length)
    {
        CString last = StrippedRow(text, start, length);
        if (last.Length() > 0 || rows.length == 0)
            rows.Add(last);
    }
    h = float(font->lineHeight) * 1.5f * float(rows.length);
}

void GuiCacheTextBox::Initialize(GuiVertexArray& vertices, GuiBatchArray& batches, unsigned&,
                                 unsigned&)
{
    vertexCount = 0;
    batchWords = 0;
    const float rowStep = float(font->lineHeight) * 1.5f;
    float baseline = y;
    for (uint32_t row = 0; row < rows.length; ++row)
    {
        const CString& line = rows.data[row];
        vertexCount += EmitText(vertices, batches, *font, line.Data(), line.Length(), x, baseline);
        baseline += rowStep;
    }
}

} // namespace Mox
