#pragma once
#include "foundation/Array.h"
#include "foundation/CString.h"

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Mox {

// Finds the objects of one of the loader's caches by the name they were asked for
// without walking the cache. The first object entered under a name keeps it.
template <typename T> class Y3DCacheIndex
{
public:
    T* Find(const CString& name) const
    {
        const auto found = byName_.find(Key(name));
        return found == byName_.end() ? nullptr : found->second;
    }

    void Enter(const CString& name, T* object)
    {
        if (byName_.count(Key(name)) != 0)
            return;
        names_.emplace_back(Key(name));
        byName_.emplace(names_.back(), object);
    }

    void Clear()
    {
        byName_.clear();
        names_.clear();
    }

private:
    // Up to the first zero byte, as CString::IsEqual compares; looked up without a copy.
    static std::string_view Key(const CString& name) { return std::string_view(name.Data()); }

    // The keys' bytes: a deque never moves what it holds as it grows.
    std::deque<std::string> names_;
    std::unordered_map<std::string_view, T*> byName_;
};

// Deletes every object of a cache through its virtual destructor and empties it.
template <typename T, bool grow, bool move> void Y3DDeleteCached(Array<T*, grow, move>& cache)
{
    for (uint32_t index = 0; index < cache.length; ++index)
    {
        delete cache.data[index];
        cache.data[index] = nullptr;
    }
    cache.Clear();
}

} // namespace Mox
