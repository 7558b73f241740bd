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
    // The largest area of a free rectangle in this subtree. A rectangle of more area fits
    // nowhere in it, so a search passes the subtree over without walking it: the places
    // found are the same, but a page of many small glyphs no longer costs a walk of every
    // rectangle placed so far for each new one.
    uint64_t largestFree;
};

} // namespace Mox
