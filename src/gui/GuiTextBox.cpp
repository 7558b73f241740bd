/*
 * Gives a text box's text and anchored placement through its cached, wrapped box.
 */
#include "gui/GuiTextBox.h"
#include "gui/GuiCacheTextBox.h"

namespace Mox {

const char* GuiTextBox::GetText()
{
    return textBox ? textBox->GetText() : "";
}

void GuiTextBox::SetText(const char* text)
{
    if (!textBox)
        return;
    textBox->SetText(CString(text));
    Layout();
}

void GuiTextBox::Place()
{
    if (!textBox)
        return;
    float x;
    float y;
    // The height covers every wrapped row, so anchoring at the bottom or right uses the full
    // block.
    AnchoredPosition(textBox->GetW(), textBox->GetH(), x, y);
    textBox->SetPosition(x, y);
}

} // namespace Mox
