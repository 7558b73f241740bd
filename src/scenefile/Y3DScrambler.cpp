#include "scenefile/Y3DScrambler.h"

namespace Mox {

namespace {

constexpr uint64_t kModulus = 2147483647u; // 2^31 - 1
constexpr uint64_t kMultiplier = 16807u;
// The minimal standard generator sticks at 0, so the C library restarts it here.
constexpr uint64_t kZeroReplacement = 123459876u;

} // namespace

Y3DScrambler::Y3DScrambler(uint32_t seed) : state_(seed)
{}

uint32_t Y3DScrambler::Next()
{
    if (state_ == 0)
        state_ = kZeroReplacement;
    // The state is below 2^32, so the product fits 64 bits and the plain remainder
    // equals the library's overflow-free Schrage form. A seed that is a multiple of the
    // modulus gives 0 here, which the next call replaces.
    state_ = kMultiplier * state_ % kModulus;
    // rand() answers the state modulo RAND_MAX + 1 = 2^31: the state itself.
    return static_cast<uint32_t>(state_);
}

void Y3DScrambler::Apply(unsigned char* bytes, size_t count)
{
    for (size_t index = 0; index < count; ++index)
        bytes[index] ^= static_cast<unsigned char>(Next() & 0xFFu);
}

} // namespace Mox
