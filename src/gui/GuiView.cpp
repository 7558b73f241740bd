#include "gui/GuiView.h"

namespace Mox {

void GuiView::Hide()
{
    hidden = true;
    HideChildren();
}

void GuiView::Show()
{
    hidden = false;
    ShowChildren();
}

bool GuiView::OnTouchDown(const float* points, unsigned count)
{
    if (hidden)
        return false;
    OfferToChildren(Touch::Down, points, count);
    return true;
}

bool GuiView::OnTouchUp(const float* points, unsigned count)
{
    if (hidden)
        return false;
    OfferToChildren(Touch::Up, points, count);
    return true;
}

bool GuiView::OnTouchMove(const float* points, unsigned count)
{
    if (hidden)
        return false;
    OfferToChildren(Touch::Move, points, count);
    return true;
}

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
