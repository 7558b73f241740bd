#pragma once
#include "foundation/CString.h"
#include "gui/IGuiItem.h"

struct lua_State;

namespace Mox {

class GuiCacheImage;
class GuiLabel;

// The script table whose handles the callbacks receive.
constexpr char kGuiButtonTable[] = "GuiButton";

// A button: an up image (its rectangle is the button's), optionally a down image shown
// while pressed and a centred label that changes colour. It takes the touches the views
// hand down and calls global script functions by name when pressed, released by a lift,
// or left by a finger sliding off.
class GuiButton : public IGuiItem
{
public:
    float GetLeft() override { return left; }
    float GetTop() override { return top; }
    float GetRight() override { return right; }
    float GetBottom() override { return bottom; }
    // The up image's place and size; 0 without one.
    float GetX() override;
    float GetY() override;
    float GetWidth() override;
    float GetHeight() override;
    bool IsVisible() override { return visible; }
    bool IsHidden() override { return hidden; }
    void SetLeft(float margin) override;
    void SetTop(float margin) override;
    void SetRight(float margin) override;
    void SetBottom(float margin) override;
    void SetVisible(bool value) override;
    uint32_t GetColor() override;
    // Both images.
    void SetColor(uint32_t color) override;

    // No layout.
    virtual void SetUpImage(GuiCacheImage* image) { upImage = image; }
    virtual GuiCacheImage* GetUpImage() { return upImage; }
    // The down image starts invisible; null leaves the button without one. No layout.
    virtual void SetDownImage(GuiCacheImage* image);
    virtual GuiCacheImage* GetDownImage() { return downImage; }
    // Makes the label a child centred on the button by anchors, in the up colour.
    virtual void SetLabel(GuiLabel* newLabel, uint32_t upColor, uint32_t downColor);
    virtual GuiLabel* GetLabel() { return label; }
    virtual void SetLuaState(lua_State* state) { luaState = state; }
    // An empty name calls nothing.
    virtual void SetOnTouchDownFunction(const CString& name) { onTouchDown = name; }
    virtual void SetOnTouchUpFunction(const CString& name) { onTouchUp = name; }
    virtual void SetOnMoveOutFunction(const CString& name) { onMoveOut = name; }
    virtual void EnableMultitouch() { multitouch = true; }
    virtual void DisableMultitouch() { multitouch = false; }
    virtual void Enable() { enabled = true; }
    virtual void Disable() { enabled = false; }
    virtual bool IsPressed() { return pressed == 1; }
    // Places the image by the button's anchors and margins with the image's own size.
    virtual void LayoutImage(GuiCacheImage* image);

    bool enabled = true;
    bool multitouch = false; // false: only the first point is tested
    bool visible = true;
    bool hidden = false;
    int8_t pressed = 0;
    float left = 0, top = 0, right = 0, bottom = 0;
    GuiCacheImage* upImage = nullptr;   // not owned
    GuiCacheImage* downImage = nullptr; // not owned
    lua_State* luaState = nullptr;      // not owned
    CString onTouchDown;
    CString onTouchUp;
    CString onMoveOut;
    GuiLabel* label = nullptr; // not owned
    uint32_t labelUpColor = 0xFFFFFFFFu;
    uint32_t labelDownColor = 0xFFFFFFFFu;

protected:
    void Place() override;
    // A pressed button hidden is released: its up and then its move-out callback.
    void HideItself() override;
    void ShowItself() override;
    // Presses on a hit, releases on a move off or a lift; the children get every touch
    // but a touch-down that pressed the button.
    WalkStep TouchItself(Touch kind, const float* points, unsigned count) override;

private:
    bool Eligible() const { return visible && !hidden && enabled; }
    // True when a considered point lies on the up image, edges included.
    bool Hits(const float* points, unsigned count);
    void Press();
    void Release(const CString& callback, const char* what);
    void SetMargin(float& margin, float value);
    // Calls the global function `name` with the button's handle; `what` names the
    // callback in errors.
    void CallScript(const CString& name, const char* what);
};

} // namespace Mox
