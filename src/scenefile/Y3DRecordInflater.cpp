#include "scenefile/Y3DRecordInflater.h"

#include "foundation/IStream.h"
#include "scene/RecordLimits.h"
#include "scenefile/Y3DScrambler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace Mox {

namespace {

// Deflate never packs more than 258 bytes into 2 bits, so no stream inflates to more
// than 1032 times its own length; a header claiming more is lying.
constexpr uint64_t kMaxInflateRatio = 1032;
// Stored bytes are read in steps of this size, so a hostile stored length costs no
// more memory than the file really holds.
constexpr uint64_t kReadStep = 1u << 20;

// The first byteCount bytes of `out` (grown as they are read, never shrunk) become the stored
// bytes.
bool ReadStored(IStream& file, uint64_t byteCount, std::vector<unsigned char>& out)
{
    for (uint64_t done = 0; done < byteCount;)
    {
        const size_t step = size_t(std::min<uint64_t>(kReadStep, byteCount - done));
        if (out.size() < done + step)
            out.resize(size_t(done + step));
        if (!file.Read(reinterpret_cast<char*>(out.data() + done), unsigned(step)))
            return false;
        done += step;
    }
    return true;
}

} // namespace

std::unique_ptr<char[]> Y3DInflateRecord(IStream& file, uint32_t headerLength, uint32_t size,
                                         uint32_t compressedSize, bool scrambled,
                                         uint32_t scrambleSeed, std::vector<unsigned char>* scratch)
{
    if (size < headerLength || compressedSize < headerLength ||
        uint64_t(size - headerLength) > MaxBlockBytes ||
        uint64_t(size - headerLength) > kMaxInflateRatio * (compressedSize - headerLength))
    {
        std::printf("ERROR | zlib: bad sizes\n");
        return nullptr;
    }
    const uint32_t plainLength = size - headerLength;
    std::vector<unsigned char> own;
    std::vector<unsigned char>& stored = scratch ? *scratch : own;
    const uint32_t storedLength = compressedSize - headerLength;
    if (!ReadStored(file, storedLength, stored))
        return nullptr;
    if (scrambled)
        Y3DScrambler(scrambleSeed).Apply(stored.data(), storedLength);

    std::unique_ptr<char[]> plain(new char[plainLength]);
    uLongf inflatedLength = plainLength;
    const int result = uncompress(reinterpret_cast<Bytef*>(plain.get()), &inflatedLength,
                                  stored.data(), uLong(storedLength));
    if (result != Z_OK)
    {
        std::printf("ERROR | zlib: %s\n", zError(result));
        return nullptr;
    }
    if (inflatedLength != plainLength)
    {
        // The record is parsed from the full length anyway: give the missing tail a
        // known value instead of whatever the allocator left there.
        std::printf("ERROR | zlib: size-diff\n");
        std::memset(plain.get() + inflatedLength, 0, plainLength - inflatedLength);
    }
    return plain;
}

} // namespace Mox
