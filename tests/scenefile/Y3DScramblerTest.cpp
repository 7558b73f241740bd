/*
 * Checks the seeded generator behind scrambled records. It covers the results it gives from fixed
 * seeds and how it treats seeds outside 1 to 2^31 - 2. It checks that Apply masks each byte with
 * the low byte of one result in turn, so a second pass with the same seed restores the bytes. It
 * also checks that the generator leaves std::rand's state untouched.
 */
#include "scenefile/Y3DScrambler.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

using Mox::Y3DScrambler;

namespace {

// Collects the first `count` results of a fresh generator, each Next() stepping its state once.
std::vector<uint32_t> FirstResults(uint32_t seed, int count)
{
    Y3DScrambler generator(seed);
    std::vector<uint32_t> results;
    for (int index = 0; index < count; ++index)
        results.push_back(generator.Next());
    return results;
}

TEST(Y3DScrambler, ReproducesTheMinimalStandardSequence)
{
    // From seed 1 the first result is 16807 times 1; each later one follows from the one before.
    EXPECT_EQ(FirstResults(1, 10),
              (std::vector<uint32_t>{16807, 282475249, 1622650073, 984943658, 1144108930, 470211272,
                                     101027544, 1457850878, 1458777923, 2007237709}));
    // The published check value of the generator: the 10000th result from seed 1.
    EXPECT_EQ(FirstResults(1, 10000).back(), 1043618065u);
}

TEST(Y3DScrambler, SeedsOutsideTheCycleBehaveAsTheLibrary)
{
    // 0 is replaced before the first step.
    EXPECT_EQ(FirstResults(0, 5), FirstResults(123459876, 5));
    // Seeds are taken modulo 2^31 - 1: 2^32 - 1 leaves 1.
    EXPECT_EQ(FirstResults(0xFFFFFFFFu, 5), FirstResults(1, 5));
    // A multiple of the modulus answers 0 once, then restarts from the replacement.
    std::vector<uint32_t> results = FirstResults(0x7FFFFFFFu, 4);
    // 0x7FFFFFFF is the modulus itself, so the state reduces to 0 and the first result is 0.
    EXPECT_EQ(results[0], 0u);
    std::vector<uint32_t> restarted = FirstResults(0, 3);
    EXPECT_EQ(std::vector<uint32_t>(results.begin() + 1, results.end()), restarted);
}

TEST(Y3DScrambler, MasksWithTheLowByteAndUndoesItself)
{
    std::vector<unsigned char> bytes(300, 0);
    // On zeros the output equals the masks themselves, which the loop compares against a second
    // generator with the same seed.
    Y3DScrambler(Mox::kDefaultScrambleSeed).Apply(bytes.data(), bytes.size());
    Y3DScrambler generator(Mox::kDefaultScrambleSeed);
    for (unsigned char byte : bytes)
        ASSERT_EQ(byte, generator.Next() & 0xFFu);

    // Masking again with the same seed's sequence brings the zeros back.
    Y3DScrambler(Mox::kDefaultScrambleSeed).Apply(bytes.data(), bytes.size());
    EXPECT_EQ(bytes, std::vector<unsigned char>(300, 0));
}

TEST(Y3DScrambler, LeavesTheProcessWideGeneratorAlone)
{
    std::srand(77);
    const int expected = std::rand();
    // Reseeding means the next std::rand() repeats `expected` only if Apply never touched that
    // state.
    std::srand(77);
    std::vector<unsigned char> bytes(64, 1);
    Y3DScrambler(77).Apply(bytes.data(), bytes.size());
    EXPECT_EQ(std::rand(), expected);
}

} // namespace
