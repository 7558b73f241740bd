#pragma once
#include "gui/IGuiItem.h"

namespace Mox {

// A top-level container the size of the screen, sized by the render manager for the
// current orientation. It draws nothing; hiding it hides its children and stops touches
// at the view.
class GuiView : public IGuiItem
{
public:
    float GetLeft() override { return 0; }
    float GetTop() override { return 0; }
    float GetRight() override { return 0; }
    float GetBottom() override { return 0; }
    float GetX() override { return 0; }
    float GetY() override { return 0; }
    float GetWidth() override { return width; }
    float GetHeight() override { return height; }
    bool IsVisible() override { return true; }
    bool IsHidden() override { return hidden; }
    void SetLeft(float) override {}
    void SetTop(float) override {}
    void SetRight(float) override {}
    void SetBottom(float) override {}
    void SetVisible(bool) override {}
    uint32_t GetColor() override { return 0xFFFFFFFFu; }
    void SetColor(uint32_t) override {}
    // Anchors the item's left and top edges to the view's; does not make it a child.
    virtual void AddItem(IGuiItem* item);
    // Then lays out everything anchored to the view.
    virtual void SetSize(float w, float h);

    float width = 0;
    float height = 0;
    bool hidden = false;

protected:
    void HideItself() override { hidden = true; }
    void ShowItself() override { hidden = false; }
    // Nothing when hidden; otherwise offered to the children, and taken in any case.
    WalkStep TouchItself(Touch, const float*, unsigned) override { return {!hidden, !hidden}; }
};

} // namespace Mox
