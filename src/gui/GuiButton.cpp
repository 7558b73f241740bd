#include "gui/GuiButton.h"
#include "gui/GuiCacheImage.h"
#include "gui/GuiLabel.h"
#include "lua/LuaBinding.h"
#include "lua/LuaCallback.h"

namespace Mox {

namespace {

// How errors name each callback: by the method that sets it.
constexpr char kOnTouchDown[] = "GuiButton OnTouchDown callback";
constexpr char kOnTouchUp[] = "GuiButton OnTouchUp callback";
constexpr char kOnMoveOut[] = "GuiButton OnMoveOut callback";

void PushButtonHandle(lua_State* L, void* button)
{
    MoxLua_PushHandle(L, static_cast<GuiButton*>(button), kGuiButtonTable);
}

} // namespace

float GuiButton::GetX()
{
    return upImage ? upImage->GetX() : 0.0f;
}

float GuiButton::GetY()
{
    return upImage ? upImage->GetY() : 0.0f;
}

float GuiButton::GetWidth()
{
    return upImage ? upImage->GetW() : 0.0f;
}

float GuiButton::GetHeight()
{
    return upImage ? upImage->GetH() : 0.0f;
}

void GuiButton::SetMargin(float& margin, float value)
{
    margin = value;
    Layout();
}

void GuiButton::SetLeft(float margin)
{
    SetMargin(left, margin);
}

void GuiButton::SetTop(float margin)
{
    SetMargin(top, margin);
}

void GuiButton::SetRight(float margin)
{
    SetMargin(right, margin);
}

void GuiButton::SetBottom(float margin)
{
    SetMargin(bottom, margin);
}

void GuiButton::SetVisible(bool value)
{
    visible = value;
    GuiCacheImage* showing = pressed && downImage ? downImage : upImage;
    if (showing)
        showing->SetVisible(value && !hidden);
    if (label)
        label->SetVisible(value);
}

uint32_t GuiButton::GetColor()
{
    return upImage ? upImage->GetColor() : 0xFFFFFFFFu;
}

void GuiButton::SetColor(uint32_t color)
{
    if (upImage)
        upImage->SetColor(color);
    if (downImage)
        downImage->SetColor(color);
}

void GuiButton::ShowItself()
{
    hidden = false;
    GuiCacheImage* showing = pressed && downImage ? downImage : upImage;
    if (showing)
        showing->SetVisible(visible);
}

void GuiButton::HideItself()
{
    hidden = true;
    if (!pressed)
    {
        if (upImage)
            upImage->SetVisible(false);
    }
    else
    {
        GuiCacheImage* showing = downImage ? downImage : upImage;
        if (showing)
            showing->SetVisible(false);
        pressed = 0;
        if (label)
            label->SetColor(labelUpColor);
        CallScript(onTouchUp, kOnTouchUp);
        CallScript(onMoveOut, kOnMoveOut);
    }
}

void GuiButton::SetDownImage(GuiCacheImage* image)
{
    downImage = image;
    // A down image the factory could not find is simply absent.
    if (downImage)
        downImage->SetVisible(false);
}

void GuiButton::SetLabel(GuiLabel* newLabel, uint32_t upColor, uint32_t downColor)
{
    if (!newLabel)
        return;
    AddChild(newLabel);
    newLabel->SetLeftAnchor(this, kAnchorLeft);
    newLabel->SetTopAnchor(this, kAnchorTop);
    newLabel->SetRightAnchor(this, kAnchorRight);
    newLabel->SetBottomAnchor(this, kAnchorBottom);
    label = newLabel;
    label->SetColor(upColor);
    labelUpColor = upColor;
    labelDownColor = downColor;
}

void GuiButton::LayoutImage(GuiCacheImage* image)
{
    PlaceImage(image);
}

void GuiButton::Place()
{
    LayoutImage(upImage);
    LayoutImage(downImage);
}

bool GuiButton::Hits(const float* points, unsigned count)
{
    // Only whole pairs; without multitouch only the first, and none at all when the
    // message carries none (a lift of the last finger), whatever the buffer still holds.
    unsigned pairs = count / 2;
    if (!multitouch && pairs > 1)
        pairs = 1;
    const float x = GetX();
    const float y = GetY();
    const float w = GetWidth();
    const float h = GetHeight();
    for (unsigned pair = 0; pair < pairs; ++pair)
    {
        const float px = points[2 * pair];
        const float py = points[2 * pair + 1];
        if (x <= px && px <= x + w && y <= py && py <= y + h)
            return true;
    }
    return false;
}

void GuiButton::Press()
{
    pressed = 1;
    if (upImage && downImage)
        upImage->SetVisible(false);
    if (downImage)
        downImage->SetVisible(true);
    if (label)
        label->SetColor(labelDownColor);
    CallScript(onTouchDown, kOnTouchDown);
}

void GuiButton::Release(const CString& callback, const char* what)
{
    pressed = 0;
    if (upImage)
        upImage->SetVisible(true);
    if (downImage)
        downImage->SetVisible(false);
    if (label)
        label->SetColor(labelUpColor);
    CallScript(callback, what);
}

IGuiItem::WalkStep GuiButton::TouchItself(Touch kind, const float* points, unsigned count)
{
    if (!Eligible())
        return {true, false};
    switch (kind)
    {
    case Touch::Down:
        if (!pressed && Hits(points, count))
        {
            // Not taken: the view goes on offering it, so overlapping buttons all press.
            Press();
            return {false, false};
        }
        break;
    case Touch::Move:
    {
        const bool hit = Hits(points, count);
        if (hit && !pressed)
            Press();
        else if (!hit && pressed)
            Release(onMoveOut, kOnMoveOut);
        break;
    }
    case Touch::Up:
        // The points are the fingers still down: the button lets go when none is on it.
        if (pressed && !Hits(points, count))
            Release(onTouchUp, kOnTouchUp);
        break;
    }
    return {true, false};
}

void GuiButton::CallScript(const CString& name, const char* what)
{
    if (!luaState || name.Length() == 0)
        return;
    // Looked up now, so a script may define or replace the function at any time. Run
    // protected: an error waits until the walk that got here has returned.
    MoxLua_RunCallback(luaState, name.Data(), what, &PushButtonHandle, this);
}

} // namespace Mox
