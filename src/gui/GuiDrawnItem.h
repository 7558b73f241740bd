#pragma once
#include "gui/IGuiItem.h"

namespace Mox {

// What images, labels and text boxes share: margins, their own visibility and the hidden
// flag, over one cached draw item (`Derived::Drawn()`, null until the factory sets it).
// The draw item shows exactly when the item is visible and not hidden; without one the
// item answers 0 for its place and size and white for its colour.
template <typename Derived> class GuiDrawnItem : public IGuiItem
{
public:
    float GetLeft() override { return left; }
    float GetTop() override { return top; }
    float GetRight() override { return right; }
    float GetBottom() override { return bottom; }
    float GetX() override { return Drawn() ? Drawn()->GetX() : 0.0f; }
    float GetY() override { return Drawn() ? Drawn()->GetY() : 0.0f; }
    float GetWidth() override { return Drawn() ? Drawn()->GetW() : 0.0f; }
    float GetHeight() override { return Drawn() ? Drawn()->GetH() : 0.0f; }
    bool IsVisible() override { return visible; }
    bool IsHidden() override { return hidden; }
    void SetLeft(float margin) override { SetMargin(left, margin); }
    void SetTop(float margin) override { SetMargin(top, margin); }
    void SetRight(float margin) override { SetMargin(right, margin); }
    void SetBottom(float margin) override { SetMargin(bottom, margin); }
    void SetVisible(bool value) override
    {
        visible = value;
        if (Drawn())
            Drawn()->SetVisible(value && !hidden);
    }
    uint32_t GetColor() override { return Drawn() ? Drawn()->GetColor() : 0xFFFFFFFFu; }
    void SetColor(uint32_t color) override
    {
        if (Drawn())
            Drawn()->SetColor(color);
    }

    bool visible = true;
    bool hidden = false;
    float left = 0, top = 0, right = 0, bottom = 0;

protected:
    void ShowItself() override
    {
        hidden = false;
        if (Drawn())
            Drawn()->SetVisible(visible);
    }
    void HideItself() override
    {
        hidden = true;
        if (Drawn())
            Drawn()->SetVisible(false);
    }

private:
    auto* Drawn() { return static_cast<Derived*>(this)->Drawn(); }
    void SetMargin(float& margin, float value)
    {
        margin = value;
        Layout();
    }
};

} // namespace Mox
