#include "gui/IGuiItem.h"
#include "gui/GuiCacheImage.h"
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace Mox {

namespace {

// Child walks recurse; a chain of children deeper than this (or a cycle of them) is not
// followed further, so a script cannot exhaust the stack.
constexpr unsigned kMaxChildDepth = 200;
unsigned childDepth = 0;

enum : uint8_t
{
    kWalkingHide = 1,
    kWalkingShow = 2,
    kWalkingTouch = 4,
};

uint32_t layoutPass = 0;

} // namespace

IGuiItem::~IGuiItem() = default;

void IGuiItem::MoveAnchor(IGuiItem*& edgeRef, IGuiItem* reference)
{
    if (edgeRef)
        edgeRef->dependents.Remove(this);
    edgeRef = reference;
    if (reference)
        reference->dependents.Add(this);
}

void IGuiItem::SetLeftAnchor(IGuiItem* reference, char side)
{
    MoveAnchor(leftRef, reference);
    anchorFlags &= uint8_t(~(kAnchorLeftToLeft | kAnchorLeftToRight));
    anchorFlags |= side == kAnchorRight ? kAnchorLeftToRight : kAnchorLeftToLeft;
    Layout();
}

void IGuiItem::SetTopAnchor(IGuiItem* reference, char side)
{
    MoveAnchor(topRef, reference);
    anchorFlags &= uint8_t(~(kAnchorTopToTop | kAnchorTopToBottom));
    anchorFlags |= side == kAnchorBottom ? kAnchorTopToBottom : kAnchorTopToTop;
    Layout();
}

void IGuiItem::SetRightAnchor(IGuiItem* reference, char side)
{
    MoveAnchor(rightRef, reference);
    anchorFlags &= uint8_t(~(kAnchorRightToRight | kAnchorRightToLeft));
    anchorFlags |= side == kAnchorRight ? kAnchorRightToRight : kAnchorRightToLeft;
    Layout();
}

void IGuiItem::SetBottomAnchor(IGuiItem* reference, char side)
{
    MoveAnchor(bottomRef, reference);
    anchorFlags &= uint8_t(~(kAnchorBottomToBottom | kAnchorBottomToTop));
    anchorFlags |= side == kAnchorBottom ? kAnchorBottomToBottom : kAnchorBottomToTop;
    Layout();
}

void IGuiItem::Layout()
{
    Place();
    // Every item reachable through dependents, each once, in an order that puts an item
    // after all the items it is anchored to (reversed depth-first finishing order). An
    // item reached twice, through several edges or several paths, is placed once; one
    // reached again through a cycle is not followed.
    const uint32_t pass = ++layoutPass;
    layoutMark_ = pass;
    std::vector<IGuiItem*> finished;
    std::vector<std::pair<IGuiItem*, uint32_t>> pending{{this, 0}};
    while (!pending.empty())
    {
        IGuiItem* item = pending.back().first;
        const uint32_t next = pending.back().second;
        if (next < item->dependents.length)
        {
            pending.back().second = next + 1;
            IGuiItem* dependent = item->dependents.data[next];
            if (dependent->layoutMark_ != pass)
            {
                dependent->layoutMark_ = pass;
                pending.emplace_back(dependent, 0);
            }
            continue;
        }
        finished.push_back(item);
        pending.pop_back();
    }
    // The last one finished is this item, placed already.
    for (size_t index = finished.size() - 1; index-- > 0;)
        finished[index]->Place();
}

void IGuiItem::PlaceImage(GuiCacheImage* image)
{
    if (!image)
        return;
    float x;
    float y;
    AnchoredPosition(image->GetW(), image->GetH(), x, y);
    image->SetX(x);
    image->SetY(y);
}

void IGuiItem::AnchoredPosition(float width, float height, float& x, float& y)
{
    const float left = GetLeft();
    const float right = GetRight();
    const float top = GetTop();
    const float bottom = GetBottom();
    auto rightEdge = [](IGuiItem* item) { return item->GetX() + item->GetWidth(); };
    auto bottomEdge = [](IGuiItem* item) { return item->GetY() + item->GetHeight(); };

    float leftEdge = 0;
    if (leftRef)
        leftEdge = anchorFlags & kAnchorLeftToRight ? rightEdge(leftRef) : leftRef->GetX();
    float rightSide = 0;
    if (rightRef)
        rightSide = anchorFlags & kAnchorRightToRight ? rightEdge(rightRef) : rightRef->GetX();
    if (leftRef && rightRef)
        x = leftEdge + std::floor((rightSide - leftEdge - width) * 0.5f) + left - right;
    else if (leftRef)
        x = leftEdge + left;
    else if (rightRef)
        x = rightSide - width - right;
    else
        x = left;

    float topEdge = 0;
    if (topRef)
        topEdge = anchorFlags & kAnchorTopToBottom ? bottomEdge(topRef) : topRef->GetY();
    float bottomSide = 0;
    if (bottomRef)
        bottomSide =
            anchorFlags & kAnchorBottomToBottom ? bottomEdge(bottomRef) : bottomRef->GetY();
    if (topRef && bottomRef)
        y = topEdge + std::floor((bottomSide - topEdge - height) * 0.5f) + top - bottom;
    else if (topRef)
        y = topEdge + top;
    else if (bottomRef)
        y = bottomSide - height - bottom;
    else
        y = top;
}

void IGuiItem::AddChild(IGuiItem* child)
{
    children.Add(child);
}

void IGuiItem::Hide()
{
    HideChildren();
}

void IGuiItem::Show()
{
    ShowChildren();
}

bool IGuiItem::OnTouchDown(const float* points, unsigned count)
{
    return OfferToChildren(Touch::Down, points, count);
}

bool IGuiItem::OnTouchUp(const float* points, unsigned count)
{
    return OfferToChildren(Touch::Up, points, count);
}

bool IGuiItem::OnTouchMove(const float* points, unsigned count)
{
    return OfferToChildren(Touch::Move, points, count);
}

namespace {

// Marks a walk as running through an item and one level deeper for as long as it lives;
// refuses a walk that would enter the item again or go too deep.
class ChildWalk
{
public:
    ChildWalk(uint8_t& walking, uint8_t kind) : walking_(walking), kind_(kind)
    {
        if ((walking_ & kind_) != 0 || childDepth >= kMaxChildDepth)
        {
            if (childDepth >= kMaxChildDepth)
                std::printf("GUI: children nested deeper than %u levels are left out\n",
                            kMaxChildDepth);
            return;
        }
        entered_ = true;
        walking_ |= kind_;
        ++childDepth;
    }
    ~ChildWalk()
    {
        if (!entered_)
            return;
        walking_ &= uint8_t(~kind_);
        --childDepth;
    }
    ChildWalk(const ChildWalk&) = delete;
    ChildWalk& operator=(const ChildWalk&) = delete;

    bool Entered() const { return entered_; }

private:
    uint8_t& walking_;
    uint8_t kind_;
    bool entered_ = false;
};

} // namespace

bool IGuiItem::OfferToChildren(Touch kind, const float* points, unsigned count)
{
    ChildWalk walk(walking_, kWalkingTouch);
    if (!walk.Entered())
        return false;
    // By index, the length read afresh: a callback may add children while this runs.
    for (uint32_t index = 0; index < children.length; ++index)
    {
        IGuiItem* child = children.data[index];
        bool taken = false;
        switch (kind)
        {
        case Touch::Down:
            taken = child->OnTouchDown(points, count);
            break;
        case Touch::Up:
            taken = child->OnTouchUp(points, count);
            break;
        case Touch::Move:
            taken = child->OnTouchMove(points, count);
            break;
        }
        if (taken)
            return true;
    }
    return false;
}

void IGuiItem::HideChildren()
{
    ChildWalk walk(walking_, kWalkingHide);
    if (!walk.Entered())
        return;
    for (uint32_t index = 0; index < children.length; ++index)
        children.data[index]->Hide();
}

void IGuiItem::ShowChildren()
{
    ChildWalk walk(walking_, kWalkingShow);
    if (!walk.Entered())
        return;
    for (uint32_t index = 0; index < children.length; ++index)
        children.data[index]->Show();
}

} // namespace Mox
