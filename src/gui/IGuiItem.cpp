#include "gui/IGuiItem.h"
#include "gui/GuiCacheImage.h"
#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Mox {

namespace {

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

template <typename Step> bool IGuiItem::WalkChildren(Step step)
{
    // The walk's whole state is here, none on the items: an item held by several parents
    // is visited once, so shared children cost no more than a tree and a cycle ends.
    std::unordered_set<IGuiItem*> visited{this};
    const WalkStep own = step(*this);
    if (!own.offerChildren)
        return own.taken;
    struct Level
    {
        IGuiItem* item;
        uint32_t next; // the child to offer next
        bool taken;    // by the item itself
    };
    std::vector<Level> path{{this, 0, own.taken}};
    // The answer of the subtree finished last; a true one ends its parent's offers.
    bool childTaken = false;
    for (;;)
    {
        Level& level = path.back();
        // By index, the length read afresh: a callback may add children while this runs.
        if (childTaken || level.next >= level.item->children.length)
        {
            childTaken = childTaken || level.taken;
            path.pop_back();
            if (path.empty())
                return childTaken;
            continue;
        }
        IGuiItem* child = level.item->children.data[level.next++];
        if (!visited.insert(child).second)
            continue;
        const WalkStep childStep = step(*child);
        if (childStep.offerChildren)
            path.push_back({child, 0, childStep.taken});
        else
            childTaken = childStep.taken;
    }
}

void IGuiItem::Hide()
{
    WalkChildren([](IGuiItem& item) {
        item.HideItself();
        return WalkStep{true, false};
    });
}

void IGuiItem::Show()
{
    WalkChildren([](IGuiItem& item) {
        item.ShowItself();
        return WalkStep{true, false};
    });
}

bool IGuiItem::OnTouchDown(const float* points, unsigned count)
{
    return WalkChildren(
        [=](IGuiItem& item) { return item.TouchItself(Touch::Down, points, count); });
}

bool IGuiItem::OnTouchUp(const float* points, unsigned count)
{
    return WalkChildren([=](IGuiItem& item) { return item.TouchItself(Touch::Up, points, count); });
}

bool IGuiItem::OnTouchMove(const float* points, unsigned count)
{
    return WalkChildren(
        [=](IGuiItem& item) { return item.TouchItself(Touch::Move, points, count); });
}

} // namespace Mox
