#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace Mox {

class IStream;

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
// between records instead of set up and torn down for each, and one buffer for the stored
// bytes, kept up to a bound.
class Y3DRecordInflater
{
public:
    Y3DRecordInflater();
    ~Y3DRecordInflater(); // in the .cpp, where zlib's state is complete
    Y3DRecordInflater(const Y3DRecordInflater&) = delete;
    Y3DRecordInflater& operator=(const Y3DRecordInflater&) = delete;

    std::unique_ptr<char[]> Inflate(IStream& file, uint32_t headerLength, uint32_t size,
                                    uint32_t compressedSize, bool scrambled, uint32_t scrambleSeed);

    struct State;

private:
    std::unique_ptr<State> state_; // zlib's, made on the first record
    std::vector<unsigned char> stored_;
};

} // namespace Mox
