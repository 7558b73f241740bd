#include "gui/GuiRectPack.h"
#include <utility>
#include <vector>

namespace Mox {

GuiRectPack::GuiRectPack(uint32_t x, uint32_t y, uint32_t w, uint32_t h) : x(x), y(y), w(w), h(h)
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

bool GuiRectPack::InsertRect(int entry, uint32_t width, uint32_t height, bool turned)
{
    GuiRectPack* node = this;
    // Every split hands the rectangle to the left child, which always takes it, so the
    // descent is a loop; only a split node tries its right child after its left.
    while (node->left)
    {
        if (node->left->InsertRect(entry, width, height, false))
            return true;
        node = node->right.get();
        turned = false;
    }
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
        return true;
    }
    // Cut across the side with more room left, so the larger free part stays whole.
    if (int64_t(node->w) - int64_t(width) > int64_t(node->h) - int64_t(height))
    {
        node->left = std::make_unique<GuiRectPack>(node->x, node->y, width, node->h);
        node->right =
            std::make_unique<GuiRectPack>(node->x + width, node->y, node->w - width, node->h);
    }
    else
    {
        node->left = std::make_unique<GuiRectPack>(node->x, node->y, node->w, height);
        node->right =
            std::make_unique<GuiRectPack>(node->x, node->y + height, node->w, node->h - height);
    }
    return node->left->InsertRect(entry, width, height, turned);
}

} // namespace Mox
