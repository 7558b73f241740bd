#pragma once
#include "foundation/Array.h"
#include "foundation/CString.h"

namespace Mox {

// The first object of that name in one of the loader's caches, or null. Every cached
// type carries a public `name`.
template <typename T> T* Y3DFindCached(const Array<T*, false, false>& cache, const CString& name)
{
    for (uint32_t index = 0; index < cache.length; ++index)
    {
        if (cache.data[index]->name.IsEqual(name))
            return cache.data[index];
    }
    return nullptr;
}

// Deletes every object of a cache through its virtual destructor and empties it.
template <typename T> void Y3DDeleteCached(Array<T*, false, false>& cache)
{
    for (uint32_t index = 0; index < cache.length; ++index)
    {
        delete cache.data[index];
        cache.data[index] = nullptr;
    }
    cache.Clear();
}

} // namespace Mox
