/*
 * Gives a label's text and anchored placement through its cached label.
 */
#include "gui/GuiLabel.h"
#include "gui/GuiCacheLabel.h"

namespace Mox {

const char* GuiLabel::GetText()
{
    return label ? label->GetText() : "";
}

void GuiLabel::SetText(const char* text)
{
    if (!label)
        return;
    label->SetText(CString(text));
    Layout();
}

void GuiLabel::Place()
{
    if (!label)
        return;
    float x;
    float y;
    // The anchored position is the line's top; SetPosition moves it down to the baseline.
    AnchoredPosition(label->GetW(), label->GetH(), x, y);
    label->SetPosition(x, y);
}

} // namespace Mox
