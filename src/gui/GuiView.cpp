/*
 * Anchors items to the view's top-left corner and lays them out again when it is resized.
 */
#include "gui/GuiView.h"

namespace Mox {

void GuiView::AddItem(IGuiItem* item)
{
    item->SetLeftAnchor(this, kAnchorLeft);
    item->SetTopAnchor(this, kAnchorTop);
}

void GuiView::SetSize(float w, float h)
{
    width = w;
    height = h;
    Layout();
}

} // namespace Mox
