#include "gui/GuiRectPack.h"
#include <algorithm>
#include <utility>
#include <vector>

namespace Mox {

GuiRectPack::GuiRectPack(uint32_t originX, uint32_t originY, uint32_t width, uint32_t height)
    : x(originX), y(originY), w(width), h(height), largestFree(uint64_t(width) * height)
{}

GuiRectPack::~GuiRectPack()
{
    std::vector<std::unique_ptr<GuiRectPack>> pending;
    if (left)
        pending.push_back(std::move(left));
    if (right)
        pending.push_back(std::move(right));
    while (!pending.empty())
    {
        std::unique_ptr<GuiRectPack> node = std::move(pending.back());
        pending.pop_back();
        if (node->left)
            pending.push_back(std::move(node->left));
        if (node->right)
            pending.push_back(std::move(node->right));
    }
}

namespace {

void RenewLargestFree(GuiRectPack& node)
{
    node.largestFree = std::max(node.left->largestFree, node.right->largestFree);
}

} // namespace

bool GuiRectPack::InsertRect(int entry, uint32_t width, uint32_t height, bool turned)
{
    // Both sides at least 1 only fit a free rectangle of at least that area, upright or
    // turned; an empty rectangle may still take a free one of none.
    const uint64_t area = uint64_t(width) * height;
    if (area > largestFree)
        return false;
    GuiRectPack* node = this;
    // The split nodes passed on the way, whose largest free area a placement changes.
    std::vector<GuiRectPack*> passed;
    // Every split hands the rectangle to the left child, which always takes it, so the
    // descent is a loop; only a split node tries its right child after its left.
    while (node->left)
    {
        passed.push_back(node);
        if (area <= node->left->largestFree && node->left->InsertRect(entry, width, height, false))
            break;
        node = node->right.get();
        turned = false;
        if (area > node->largestFree)
            return false;
    }
    if (!node->left)
    {
        if (node->id != -1)
            return false;
        if (width > node->w || height > node->h)
        {
            if (height > node->w || width > node->h)
                return false;
            std::swap(width, height);
            turned = true;
        }
        if (width == node->w && height == node->h)
        {
            node->id = entry;
            node->rotated = turned;
            node->largestFree = 0;
        }
        else
        {
            // Cut across the side with more room left, so the larger free part stays whole.
            if (int64_t(node->w) - int64_t(width) > int64_t(node->h) - int64_t(height))
            {
                node->left = std::make_unique<GuiRectPack>(node->x, node->y, width, node->h);
                node->right = std::make_unique<GuiRectPack>(node->x + width, node->y,
                                                            node->w - width, node->h);
            }
            else
            {
                node->left = std::make_unique<GuiRectPack>(node->x, node->y, node->w, height);
                node->right = std::make_unique<GuiRectPack>(node->x, node->y + height, node->w,
                                                            node->h - height);
            }
            if (!node->left->InsertRect(entry, width, height, turned))
                return false;
            RenewLargestFree(*node);
        }
    }
    for (auto step = passed.rbegin(); step != passed.rend(); ++step)
        RenewLargestFree(**step);
    return true;
}

} // namespace Mox
