#pragma once
#include <cstdint>
#include <memory>

namespace Mox {

// One node of the atlas packer's split tree over a page: a free or occupied rectangle,
// or a rectangle cut in two children. A rectangle is turned a quarter turn only when it
// does not fit upright.
class GuiRectPack
{
public:
    GuiRectPack(uint32_t x, uint32_t y, uint32_t w, uint32_t h);
    // Frees the subtree without recursing, so a deep tree cannot exhaust the stack.
    ~GuiRectPack();
    GuiRectPack(const GuiRectPack&) = delete;
    GuiRectPack& operator=(const GuiRectPack&) = delete;

    // Places entry `id` of `width` x `height` in this subtree; true when it found room.
    bool InsertRect(int id, uint32_t width, uint32_t height, bool rotated);

    int id = -1; // -1 while free, else the sorted entry placed here
    uint32_t x, y, w, h;
    std::unique_ptr<GuiRectPack> left, right; // both or neither
    bool rotated = false;
};

} // namespace Mox
