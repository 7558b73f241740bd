#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Mox {

// Growable list holding every list of the engine. `grow` doubles the capacity
// when full (else +1 element); `move` relocates elements with a byte copy
// (plain records and pointers) instead of element assignment. Owners read
// `length` and index `data` directly; pointed-to objects are never deleted here.
template <typename T, bool grow, bool move> class Array
{
public:
    Array() : data(new T[1]), length(0), size(1) {}
    ~Array() { delete[] data; }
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
        delete[] data;
        data = new T[1];
        size = 1;
        length = 0;
    }

    // Takes out the first element equal to `value` only; later copies stay. An
    // array growing by one shrinks its block to exactly the remaining elements,
    // possibly to none. A doubling array keeps its block and closes the gap in
    // place: emptying a large one element by element then costs no allocation
    // and no copy of the whole array per element.
    void Remove(const T& value)
    {
        for (uint32_t index = 0; index < length; ++index)
        {
            if (data[index] == value)
            {
                if constexpr (grow)
                {
                    Shift(data + index, data + index + 1, length - index - 1);
                    data[--length] = T();
                    return;
                }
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
    // Gives the block exactly `newSize` elements, keeping as many as fit.
    void Reallocate(uint32_t newSize)
    {
        T* block = new T[newSize];
        if (length > newSize)
            length = newSize;
        Transfer(block, data, length);
        delete[] data;
        data = block;
        size = newSize;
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
};

} // namespace Mox
