#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

namespace Mox {

// Growable list holding every list of the engine. `grow` doubles the capacity
// when full (else +1 element); `move` relocates elements with a byte copy
// (plain records and pointers) instead of element assignment. Owners read
// `length` and index `data` directly; pointed-to objects are never deleted here.
template <typename T, bool grow, bool move> class Array
{
public:
    Array() : data(new T[1]), length(0), size(1), block_(data) {}
    ~Array() { delete[] Block(); }
    // Owns its block: a copy would free it twice.
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;

    void Add(const T& value)
    {
        if (size < length + 1)
        {
            // `value` may be an element of this array, which the growth frees.
            T kept = value;
            Reallocate(grow ? (size * 2 > 0 ? size * 2 : 1) : size + 1);
            data[length] = kept;
        }
        else
        {
            data[length] = value;
        }
        ++length;
    }

    void Clear()
    {
        delete[] Block();
        block_ = data = new T[1];
        size = 1;
        length = 0;
    }

    // An array growing by one takes out the first element equal to `value` only
    // (later copies stay) and shrinks its block to exactly the remaining elements,
    // possibly to none. A doubling array takes out the match nearest either end (of
    // several copies, the others stay) and closes the gap from the nearer side in
    // place, its block unchanged: emptying a large list from the front or from the
    // back then costs time in proportion to its length, not its square.
    void Remove(const T& value)
    {
        if constexpr (grow)
        {
            for (uint32_t front = 0, back = length; front < back; ++front)
            {
                if (data[front] == value)
                    return RemoveAt(front);
                if (data[--back] == value)
                    return RemoveAt(back);
            }
            return;
        }
        for (uint32_t index = 0; index < length; ++index)
        {
            if (data[index] == value)
            {
                T* shrunk = new T[length - 1];
                Transfer(shrunk, data, index);
                Transfer(shrunk + index, data + index + 1, length - index - 1);
                delete[] data;
                data = shrunk;
                length = size = length - 1;
                return;
            }
        }
    }

    void SetSize(uint32_t newSize)
    {
        if (newSize != size)
            Reallocate(newSize);
    }

    T* data;
    uint32_t length;
    uint32_t size;

private:
    // A doubling array's removal from the front moves `data` up its block instead of
    // moving every element down; `size` counts the elements from `data` on.
    void RemoveAt(uint32_t index)
    {
        if (index < length - 1 - index)
        {
            ShiftUp(data, index);
            data[0] = T();
            ++data;
            --size;
        }
        else
        {
            Shift(data + index, data + index + 1, length - index - 1);
            data[length - 1] = T();
        }
        --length;
    }

    // Gives the block exactly `newSize` elements, keeping as many as fit.
    void Reallocate(uint32_t newSize)
    {
        // Held until the elements are in: copying one may throw.
        std::unique_ptr<T[]> block(new T[newSize]);
        const uint32_t kept = length > newSize ? newSize : length;
        Transfer(block.get(), data, kept);
        length = kept;
        delete[] Block();
        block_ = data = block.release();
        size = newSize;
    }

    // Moves the first `count` elements one place up within the block.
    static void ShiftUp(T* first, uint32_t count)
    {
        if constexpr (move)
        {
            if (count > 0)
                std::memmove(static_cast<void*>(first + 1), first, count * sizeof(T));
        }
        else
        {
            for (uint32_t index = count; index > 0; --index)
                first[index] = first[index - 1];
        }
    }

    // Moves `count` elements one place down within the block, in order.
    static void Shift(T* to, const T* from, uint32_t count)
    {
        if constexpr (move)
        {
            if (count > 0)
                std::memmove(static_cast<void*>(to), from, count * sizeof(T));
        }
        else
        {
            for (uint32_t index = 0; index < count; ++index)
                to[index] = from[index];
        }
    }

    static void Transfer(T* to, const T* from, uint32_t count)
    {
        if constexpr (move)
        {
            // The old block is freed after a byte copy, so T must not own
            // anything its destructor would release.
            static_assert(std::is_trivially_copyable_v<T>,
                          "byte-moved array elements must be trivially copyable");
            if (count > 0)
                std::memcpy(static_cast<void*>(to), from, count * sizeof(T));
        }
        else
        {
            for (uint32_t index = 0; index < count; ++index)
                to[index] = from[index];
        }
    }

    // What array delete frees. An array growing by one has `data` at the start of its
    // block, which owners may replace outright; a doubling array's `data` may lie
    // further in, so its owners leave `data` to the array.
    T* Block() const { return grow ? block_ : data; }

    T* block_; // a doubling array's block, made with array new; `data` lies within it
};

} // namespace Mox
