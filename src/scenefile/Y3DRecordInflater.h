#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace Mox {

class IStream;
class MemoryStream;

// Reads the stored form of a compressed record that follows its header in `file`
// (compressedSize - headerLength bytes), descrambles it when `scrambled`, and inflates it
// into a new block of exactly size - headerLength bytes. Null, with one line, when the
// sizes are impossible or zlib fails; null without a line when the stored bytes cannot
// be read. A short inflation is reported and the rest of the block is zeroed. The stored
// bytes are read into `scratch` when given, so a caller inflating many records reuses one
// buffer; it may be left larger than before.
std::unique_ptr<char[]> Y3DInflateRecord(IStream& file, uint32_t headerLength, uint32_t size,
                                         uint32_t compressedSize, bool scrambled,
                                         uint32_t scrambleSeed,
                                         std::vector<unsigned char>* scratch = nullptr);

// Y3DInflateRecord for a loader that inflates record after record: one zlib state, reset
// between records instead of set up and torn down for each, one buffer for the stored
// bytes, and blocks for the plain bytes lent to memory streams and taken back for later
// records, all kept up to a bound.
class Y3DRecordInflater
{
public:
    Y3DRecordInflater();
    ~Y3DRecordInflater(); // in the .cpp, where zlib's state is complete
    Y3DRecordInflater(const Y3DRecordInflater&) = delete;
    Y3DRecordInflater& operator=(const Y3DRecordInflater&) = delete;

    std::unique_ptr<char[]> Inflate(IStream& file, uint32_t headerLength, uint32_t size,
                                    uint32_t compressedSize, bool scrambled, uint32_t scrambleSeed);
    // Inflate into a block of this inflater's, which `memory` then holds; false, leaving
    // `memory` as it was, when the record cannot be had. Recycle takes the block back
    // once the record has been read.
    bool InflateInto(MemoryStream& memory, IStream& file, uint32_t headerLength, uint32_t size,
                     uint32_t compressedSize, bool scrambled, uint32_t scrambleSeed);
    // Takes back the block InflateInto lent `memory`, which is left empty.
    void Recycle(MemoryStream& memory);

    struct State;

private:
    // Larger buffers and blocks go with their record.
    static constexpr size_t kKeptBytes = 1u << 20;
    // Records are read nested a few deep; a block for each level is plenty.
    static constexpr size_t kMaxSpareBlocks = 8;

    struct Block
    {
        std::unique_ptr<char[]> bytes;
        uint32_t capacity = 0;
    };

    template <typename MakeBlock>
    bool InflateKeeping(IStream& file, uint32_t headerLength, uint32_t size,
                        uint32_t compressedSize, bool scrambled, uint32_t scrambleSeed,
                        MakeBlock&& makeBlock);
    Block TakeSpare(uint32_t length);
    void KeepSpare(Block block);

    std::unique_ptr<State> state_; // zlib's, made on the first record
    std::vector<unsigned char> stored_;
    std::vector<Block> spare_;
};

} // namespace Mox
