#pragma once
#include <cstddef>
#include <cstdint>

namespace Mox {

// The seed compressed script chunks are scrambled with unless a setting says otherwise:
// the bytes "Y3DS" read as a little-endian word. Changing it makes every file scrambled
// with the old value unreadable, so the writer and the player take it as a setting.
constexpr uint32_t kDefaultScrambleSeed = 0x53443359u;

// The byte mask of scrambled script chunks: the sequence of the BSD C library's rand()
// after srand(seed), that is the Park-Miller "minimal standard" generator
// x = 16807 * x mod (2^31 - 1), a state of 0 replaced by 123459876. It is a private
// generator, so descrambling never restarts the process-wide rand() that scripts use.
class Y3DScrambler
{
public:
    explicit Y3DScrambler(uint32_t seed);

    // The next rand() result, 0 to 2^31 - 2.
    uint32_t Next();
    // Exclusive-or of each byte, first to last, with the low 8 bits of the next result;
    // applied twice with the same seed it gives the bytes back.
    void Apply(unsigned char* bytes, size_t count);

private:
    uint64_t state_;
};

} // namespace Mox
