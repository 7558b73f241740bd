#include "scenefile/Y3DRecordInflater.h"

#include "foundation/IStream.h"
#include "foundation/MemoryStream.h"
#include "scene/RecordLimits.h"
#include "scenefile/Y3DScrambler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace Mox {

// One inflate state; `ready` once inflateInit has succeeded, so it is reset and ended.
struct Y3DRecordInflater::State
{
    z_stream stream{};
    bool ready = false;

    ~State()
    {
        if (ready)
            inflateEnd(&stream);
    }
};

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

// zlib's uncompress over a state made once: the same results for the same bytes, without
// its allocation and release of a state and window per call. `inflatedLength` is the
// number of bytes written.
int InflateWith(Y3DRecordInflater::State& state, unsigned char* plain, uint32_t plainLength,
                const unsigned char* stored, uint32_t storedLength, uint32_t& inflatedLength)
{
    z_stream& stream = state.stream;
    if (!state.ready)
    {
        const int made = inflateInit(&stream);
        if (made != Z_OK)
            return made;
        state.ready = true;
    }
    else if (inflateReset(&stream) != Z_OK)
    {
        return Z_STREAM_ERROR;
    }
    // As uncompress does, an empty destination is a one-byte one that must stay unused.
    unsigned char spare;
    stream.next_in = const_cast<unsigned char*>(stored);
    stream.avail_in = storedLength;
    stream.next_out = plainLength > 0 ? plain : &spare;
    stream.avail_out = plainLength > 0 ? plainLength : 1;
    int result;
    do
        result = inflate(&stream, Z_NO_FLUSH);
    while (result == Z_OK);
    inflatedLength = plainLength > 0 ? uint32_t(stream.total_out) : 0;
    if (result == Z_STREAM_END)
        return Z_OK;
    // Stopped with room left (or with a byte in the spare): the stored bytes ran out or
    // went wrong, not the destination.
    if (result == Z_NEED_DICT ||
        (result == Z_BUF_ERROR && (stream.avail_out > 0 || plainLength == 0)))
        return Z_DATA_ERROR;
    return result;
}

// The checks, reads and inflation every record goes through, into the block `makeBlock`
// gives for the plain length; that block, or null when the record cannot be had.
template <typename MakeBlock>
char* InflateRecord(Y3DRecordInflater::State& state, IStream& file, uint32_t headerLength,
                    uint32_t size, uint32_t compressedSize, bool scrambled, uint32_t scrambleSeed,
                    std::vector<unsigned char>& stored, MakeBlock&& makeBlock)
{
    if (size < headerLength || compressedSize < headerLength ||
        uint64_t(size - headerLength) > MaxBlockBytes ||
        uint64_t(size - headerLength) > kMaxInflateRatio * (compressedSize - headerLength))
    {
        std::printf("ERROR | zlib: bad sizes\n");
        return nullptr;
    }
    const uint32_t plainLength = size - headerLength;
    const uint32_t storedLength = compressedSize - headerLength;
    if (!ReadStored(file, storedLength, stored))
        return nullptr;
    if (scrambled)
        Y3DScrambler(scrambleSeed).Apply(stored.data(), storedLength);

    char* plain = makeBlock(plainLength);
    uint32_t inflatedLength = 0;
    const int result = InflateWith(state, reinterpret_cast<unsigned char*>(plain), plainLength,
                                   stored.data(), storedLength, inflatedLength);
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
        std::memset(plain + inflatedLength, 0, plainLength - inflatedLength);
    }
    return plain;
}

} // namespace

std::unique_ptr<char[]> Y3DInflateRecord(IStream& file, uint32_t headerLength, uint32_t size,
                                         uint32_t compressedSize, bool scrambled,
                                         uint32_t scrambleSeed, std::vector<unsigned char>* scratch)
{
    Y3DRecordInflater::State state;
    std::vector<unsigned char> own;
    std::unique_ptr<char[]> plain;
    const auto makeBlock = [&plain](uint32_t length) {
        plain.reset(new char[length]);
        return plain.get();
    };
    if (!InflateRecord(state, file, headerLength, size, compressedSize, scrambled, scrambleSeed,
                       scratch ? *scratch : own, makeBlock))
        return nullptr;
    return plain;
}

Y3DRecordInflater::Y3DRecordInflater() = default;

Y3DRecordInflater::~Y3DRecordInflater() = default;

std::unique_ptr<char[]> Y3DRecordInflater::Inflate(IStream& file, uint32_t headerLength,
                                                   uint32_t size, uint32_t compressedSize,
                                                   bool scrambled, uint32_t scrambleSeed)
{
    std::unique_ptr<char[]> plain;
    const auto makeBlock = [&plain](uint32_t length) {
        plain.reset(new char[length]);
        return plain.get();
    };
    if (!InflateKeeping(file, headerLength, size, compressedSize, scrambled, scrambleSeed,
                        makeBlock))
        return nullptr;
    return plain;
}

bool Y3DRecordInflater::InflateInto(MemoryStream& memory, IStream& file, uint32_t headerLength,
                                    uint32_t size, uint32_t compressedSize, bool scrambled,
                                    uint32_t scrambleSeed)
{
    Block block;
    const auto makeBlock = [this, &block](uint32_t length) {
        block = TakeSpare(length);
        return block.bytes.get();
    };
    if (!InflateKeeping(file, headerLength, size, compressedSize, scrambled, scrambleSeed,
                        makeBlock))
    {
        KeepSpare(std::move(block));
        return false;
    }
    memory.SetData(block.bytes.release(), size - headerLength);
    memory.capacity = block.capacity;
    return true;
}

void Y3DRecordInflater::Recycle(MemoryStream& memory)
{
    Block block{std::unique_ptr<char[]>(memory.buffer), memory.capacity};
    // The stream keeps a buffer of its own, as every memory stream does.
    memory.buffer = new char[1];
    memory.capacity = 1;
    memory.length = 0;
    memory.position = 0;
    KeepSpare(std::move(block));
}

template <typename MakeBlock>
bool Y3DRecordInflater::InflateKeeping(IStream& file, uint32_t headerLength, uint32_t size,
                                       uint32_t compressedSize, bool scrambled,
                                       uint32_t scrambleSeed, MakeBlock&& makeBlock)
{
    if (!state_)
        state_ = std::make_unique<State>();
    const bool inflated = InflateRecord(*state_, file, headerLength, size, compressedSize,
                                        scrambled, scrambleSeed, stored_, makeBlock) != nullptr;
    if (stored_.capacity() > kKeptBytes)
        std::vector<unsigned char>().swap(stored_);
    return inflated;
}

Y3DRecordInflater::Block Y3DRecordInflater::TakeSpare(uint32_t length)
{
    // The smallest spare block the record fits, else a new one of its size.
    auto chosen = spare_.end();
    for (auto block = spare_.begin(); block != spare_.end(); ++block)
        if (block->capacity >= length &&
            (chosen == spare_.end() || block->capacity < chosen->capacity))
            chosen = block;
    if (chosen == spare_.end())
        return Block{std::unique_ptr<char[]>(new char[length]), length};
    Block taken = std::move(*chosen);
    spare_.erase(chosen);
    return taken;
}

void Y3DRecordInflater::KeepSpare(Block block)
{
    if (!block.bytes || block.capacity > kKeptBytes)
        return;
    if (spare_.size() == kMaxSpareBlocks)
    {
        // The smallest goes: larger blocks serve more records.
        auto smallest =
            std::min_element(spare_.begin(), spare_.end(), [](const Block& a, const Block& b) {
                return a.capacity < b.capacity;
            });
        if (smallest->capacity >= block.capacity)
            return;
        spare_.erase(smallest);
    }
    spare_.push_back(std::move(block));
}

} // namespace Mox
