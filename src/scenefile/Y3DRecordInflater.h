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

} // namespace Mox
