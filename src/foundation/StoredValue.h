#pragma once
#include <cstring>

namespace Mox {

// Stored values are little-endian. Every host we build for is little-endian too, so a value
// is its host bytes copied unchanged; a big-endian port must swap here.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "stored values assume a little-endian host");

// Reads one stored value through `readBytes(bytes, size)`, which answers whether it read them
// all: through a local copy, so a short read leaves no half value behind.
template <typename T, typename ReadBytes> bool ReadStoredValue(T& value, ReadBytes readBytes)
{
    char bytes[sizeof(T)];
    if (!readBytes(bytes, sizeof(T)))
        return false;
    std::memcpy(&value, bytes, sizeof(T));
    return true;
}

} // namespace Mox
