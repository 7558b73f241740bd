#pragma once
#include "foundation/Array.h"
#include <cstdint>

namespace Mox {

class GuiCacheImage;

// The side argument of the anchor operations (the scripts' ANCHOR_* constants). For a
// left or right edge kAnchorRight picks the reference's right edge and anything else its
// left edge; for a top or bottom edge kAnchorBottom picks its bottom edge, anything else
// its top edge.
enum : char
{
    kAnchorLeft = 1,
    kAnchorTop = 2,
    kAnchorRight = 4,
    kAnchorBottom = 8,
};

// Which edge of each reference an item's edges follow.
enum : uint8_t
{
    kAnchorLeftToLeft = 0x01,
    kAnchorLeftToRight = 0x02,
    kAnchorRightToRight = 0x04,
    kAnchorRightToLeft = 0x08,
    kAnchorTopToTop = 0x10,
    kAnchorTopToBottom = 0x20,
    kAnchorBottomToBottom = 0x40,
    kAnchorBottomToTop = 0x80,
};

// A GUI widget: views, images, labels, text boxes and buttons. Each edge may follow an
// edge of another item (its reference) at a margin; the items anchored to this one are
// its dependents and are laid out again after it. Its children get its Show, Hide and
// touch calls. Layout is pushed when something changes, never run per frame.
class IGuiItem
{
public:
    IGuiItem() = default;
    virtual ~IGuiItem();
    IGuiItem(const IGuiItem&) = delete;
    IGuiItem& operator=(const IGuiItem&) = delete;

    virtual float GetLeft() = 0;
    virtual float GetTop() = 0;
    virtual float GetRight() = 0;
    virtual float GetBottom() = 0;
    virtual float GetX() = 0;
    virtual float GetY() = 0;
    virtual float GetWidth() = 0;
    virtual float GetHeight() = 0;
    virtual uint8_t GetAnchorRef() { return anchorFlags; }
    virtual bool IsVisible() = 0;
    virtual bool IsHidden() = 0;
    virtual void SetLeft(float margin) = 0;
    virtual void SetTop(float margin) = 0;
    virtual void SetRight(float margin) = 0;
    virtual void SetBottom(float margin) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual uint32_t GetColor() = 0;
    virtual void SetColor(uint32_t color) = 0;
    // Moves the edge to `reference` (null leaves it unanchored), then lays this item out.
    virtual void SetLeftAnchor(IGuiItem* reference, char side);
    virtual void SetTopAnchor(IGuiItem* reference, char side);
    virtual void SetRightAnchor(IGuiItem* reference, char side);
    virtual void SetBottomAnchor(IGuiItem* reference, char side);
    // Places this item, then every item that depends on it, directly or through others,
    // once each and after its references; anchor cycles are cut rather than followed.
    virtual void Layout();
    virtual void AddChild(IGuiItem* child);
    // Hides or shows this item and every item below it through children.
    virtual void Hide();
    virtual void Show();
    // Points are x, y pairs in screen pixels; count is the number of floats. The item acts
    // on the touch, then offers it to each child in order until one takes it. True when
    // the touch was taken.
    virtual bool OnTouchDown(const float* points, unsigned count);
    virtual bool OnTouchUp(const float* points, unsigned count);
    virtual bool OnTouchMove(const float* points, unsigned count);

    // Not owned. Both doubling: a view may hold thousands of items, which growth by one
    // element would copy in square time.
    Array<IGuiItem*, true, true> children;
    // Not owned; one entry per anchored edge, so an item anchored to this one by two edges
    // stands here twice. Moving one of those edges takes out either entry: layout places
    // each item once, after the items it follows, whichever entry stays.
    Array<IGuiItem*, true, true> dependents;
    IGuiItem* leftRef = nullptr; // not owned
    IGuiItem* topRef = nullptr;
    IGuiItem* rightRef = nullptr;
    IGuiItem* bottomRef = nullptr;
    uint8_t anchorFlags = 0;

protected:
    // Positions this item's own drawn part from its references; nothing by default.
    virtual void Place() {}
    // Where a drawn part of `width` x `height` goes under this item's anchors and margins.
    void AnchoredPosition(float width, float height, float& x, float& y);
    // Puts a cached image of its own size where AnchoredPosition says; nothing for null.
    void PlaceImage(GuiCacheImage* image);

    enum class Touch
    {
        Down,
        Up,
        Move,
    };
    // What an item did with a walk's call: whether its children get the call too, and
    // whether it took the touch.
    struct WalkStep
    {
        bool offerChildren;
        bool taken;
    };
    // An item's own part of Hide, Show and the touches; its children are the walk's.
    virtual void HideItself() {}
    virtual void ShowItself() {}
    virtual WalkStep TouchItself(Touch, const float*, unsigned) { return {true, false}; }

private:
    void MoveAnchor(IGuiItem*& edgeRef, IGuiItem* reference);
    // Runs `step` on this item and the items below it through children, depth first,
    // each item once however many parents hold it; answers whether the touch was taken.
    template <typename Step> bool WalkChildren(Step step);

    uint32_t layoutMark_ = 0; // the layout pass that last reached this item
};

} // namespace Mox
