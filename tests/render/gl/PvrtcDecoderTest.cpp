#include "render/gl/PvrtcDecoder.h"
#include "support/Rgba.h"
#include <array>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Mox::PvrtcDecodeLevel;

using Mox::TestSupport::Rgba;
using Mox::TestSupport::RgbaAt;

// Colour words as the encoder lays them out: A in the low half above the mode bit, B in the
// high half; bit 15 of each half marks an opaque colour.
uint16_t OpaqueA(unsigned red5, unsigned green5, unsigned blue4)
{
    return uint16_t(0x8000u | red5 << 10 | green5 << 5 | blue4 << 1);
}

uint16_t OpaqueB(unsigned red5, unsigned green5, unsigned blue5)
{
    return uint16_t(0x8000u | red5 << 10 | green5 << 5 | blue5);
}

uint16_t TranslucentA(unsigned alpha3, unsigned red4, unsigned green4, unsigned blue3)
{
    return uint16_t(alpha3 << 12 | red4 << 8 | green4 << 4 | blue3 << 1);
}

uint16_t TranslucentB(unsigned alpha3, unsigned red4, unsigned green4, unsigned blue4)
{
    return uint16_t(alpha3 << 12 | red4 << 8 | green4 << 4 | blue4);
}

// One block before packing.
struct TestBlock
{
    uint32_t modulation;
    uint16_t colourA;
    uint16_t colourB;
    bool modeFlag;
};

void PutLittleEndian32(uint8_t* bytes, uint32_t value)
{
    for (int byte = 0; byte < 4; ++byte)
        bytes[byte] = uint8_t(value >> 8 * byte);
}

// Packs blocks given in row order; storedIndex gives each one's place in the data, worked out
// by hand from the Z order (y bit lowest) so that the decoder's own order is under test.
std::vector<uint8_t> Pack(const std::vector<TestBlock>& rowOrder,
                          const std::vector<size_t>& storedIndex)
{
    std::vector<uint8_t> data(rowOrder.size() * 8);
    for (size_t block = 0; block < rowOrder.size(); ++block)
    {
        const TestBlock& source = rowOrder[block];
        uint8_t* bytes = data.data() + storedIndex[block] * 8;
        PutLittleEndian32(bytes, source.modulation);
        PutLittleEndian32(bytes + 4, uint32_t(source.colourB) << 16 | source.colourA |
                                         (source.modeFlag ? 1u : 0u));
    }
    return data;
}

// Identical blocks, so their order does not matter.
std::vector<uint8_t> Uniform(const TestBlock& block, size_t blockCount)
{
    std::vector<size_t> storedIndex(blockCount);
    for (size_t index = 0; index < blockCount; ++index)
        storedIndex[index] = index;
    return Pack(std::vector<TestBlock>(blockCount, block), storedIndex);
}

// Row order of a 2×2 grid to stored order: (0,0) (1,0) (0,1) (1,1) are stored 0, 2, 1, 3.
const std::vector<size_t> kTwoByTwoOrder = {0, 2, 1, 3};

std::vector<uint8_t> Decode(const std::vector<uint8_t>& data, unsigned width, unsigned height,
                            bool twoBitsPerPixel)
{
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    EXPECT_TRUE(
        PvrtcDecodeLevel(data.data(), data.size(), width, height, twoBitsPerPixel, rgba.data()));
    return rgba;
}

// A 5-bit channel widened to 8 bits by repeating its top bits.
uint8_t Widen5(unsigned value)
{
    return uint8_t(value << 3 | value >> 2);
}

Rgba Opaque(unsigned red5, unsigned green5, unsigned blue5)
{
    return {Widen5(red5), Widen5(green5), Widen5(blue5), 255};
}

// Each block solid (modulation 0, so colour A only) and different: block centres show their
// own block's colour, pixels between them bilinear blends, wrapping round the edges.
TEST(PvrtcDecodeLevel, BlendsBlockColoursBetweenCentres)
{
    // Red and green per block in row order; multiples of 4 keep every blend below whole.
    const unsigned red[4] = {0, 16, 8, 24};
    const unsigned green[4] = {0, 8, 24, 16};
    std::vector<TestBlock> blocks;
    for (int block = 0; block < 4; ++block)
        blocks.push_back({0, OpaqueA(red[block], green[block], 0), OpaqueB(31, 31, 31), false});

    for (bool twoBitsPerPixel : {false, true})
    {
        SCOPED_TRACE(twoBitsPerPixel ? "2bpp" : "4bpp");
        const unsigned blockWidth = twoBitsPerPixel ? 8 : 4;
        const unsigned width = 2 * blockWidth;
        const unsigned centreX = blockWidth / 2;
        const std::vector<uint8_t> rgba =
            Decode(Pack(blocks, kTwoByTwoOrder), width, 8, twoBitsPerPixel);

        struct Case
        {
            unsigned x;
            unsigned y;
            Rgba expected;
        };
        const Case cases[] = {
            {centreX, 2, Opaque(0, 0, 0)},
            {blockWidth + centreX, 2, Opaque(16, 8, 0)},
            {centreX, 6, Opaque(8, 24, 0)},
            {blockWidth + centreX, 6, Opaque(24, 16, 0)},
            // Half-way between the top two centres, inside and across the edge.
            {blockWidth, 2, Opaque(8, 4, 0)},
            {0, 2, Opaque(8, 4, 0)},
            // Half-way between all four, inside and across the corner.
            {blockWidth, 4, Opaque(12, 12, 0)},
            {0, 0, Opaque(12, 12, 0)},
            // A quarter of the way to the right and down.
            {centreX + blockWidth / 4, 2, Opaque(4, 2, 0)},
            {centreX, 3, Opaque(2, 6, 0)},
            // A quarter of the way past the bottom-right centre, wrapping to the left.
            {blockWidth + centreX + blockWidth / 4, 6, Opaque(20, 18, 0)},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "pixel " << c.x << "," << c.y);
            EXPECT_EQ(RgbaAt(rgba, width, c.x, c.y), c.expected);
        }
    }
}

TEST(PvrtcDecodeLevel, FindsBlocksInZOrderOnAnyGridShape)
{
    struct Case
    {
        unsigned blocksX;
        unsigned blocksY;
        bool twoBitsPerPixel;
        std::vector<size_t> storedIndex; // row order
    };
    const Case cases[] = {
        {4, 4, false, {0, 2, 8, 10, 1, 3, 9, 11, 4, 6, 12, 14, 5, 7, 13, 15}},
        {4, 2, false, {0, 2, 4, 6, 1, 3, 5, 7}},
        {2, 4, false, {0, 2, 1, 3, 4, 6, 5, 7}},
        {4, 2, true, {0, 2, 4, 6, 1, 3, 5, 7}},
        {2, 4, true, {0, 2, 1, 3, 4, 6, 5, 7}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.blocksX << "x" << c.blocksY << " blocks, 2bpp " << c.twoBitsPerPixel);
        const unsigned blockWidth = c.twoBitsPerPixel ? 8 : 4;
        std::vector<TestBlock> blocks;
        for (unsigned block = 0; block < c.blocksX * c.blocksY; ++block)
            blocks.push_back({0, OpaqueA(block * 2, 31 - block, 0), OpaqueB(0, 0, 0), false});
        const unsigned width = c.blocksX * blockWidth;
        const std::vector<uint8_t> rgba =
            Decode(Pack(blocks, c.storedIndex), width, c.blocksY * 4, c.twoBitsPerPixel);
        for (unsigned y = 0; y < c.blocksY; ++y)
        {
            for (unsigned x = 0; x < c.blocksX; ++x)
            {
                const unsigned block = y * c.blocksX + x;
                EXPECT_EQ(RgbaAt(rgba, width, x * blockWidth + blockWidth / 2, y * 4 + 2),
                          Opaque(block * 2, 31 - block, 0))
                    << "block " << x << "," << y;
            }
        }
    }
}

// Colour words of every layout, seen through a uniform level that shows colour A
// (modulation 0) or colour B (modulation all 3).
TEST(PvrtcDecodeLevel, WidensEveryColourLayout)
{
    struct Case
    {
        const char* name;
        uint16_t colourA;
        uint16_t colourB;
        uint32_t modulation;
        Rgba expected;
    };
    const Case cases[] = {
        // Blue 1001 of A gains its top bit: 10011 = 19, which widens to 156.
        {"opaque A", OpaqueA(31, 1, 9), OpaqueB(0, 0, 0), 0, {255, 8, 156, 255}},
        {"opaque B", OpaqueA(0, 0, 0), OpaqueB(19, 30, 7), 0xFFFFFFFFu, {156, 247, 57, 255}},
        // Alpha 101 becomes 1010 (170); red 1100 -> 11001 (206); green 0011 -> 00110 (49);
        // blue 110 -> 11011 (222).
        {"translucent A", TranslucentA(5, 12, 3, 6), OpaqueB(0, 0, 0), 0, {206, 49, 222, 170}},
        // Alpha 111 becomes 1110 (238), never fully opaque; 0001 -> 00010 (16),
        // 1111 -> 31 (255), 1001 -> 10011 (156).
        {"translucent B",
         OpaqueA(0, 0, 0),
         TranslucentB(7, 1, 15, 9),
         0xFFFFFFFFu,
         {16, 255, 156, 238}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (bool twoBitsPerPixel : {false, true})
        {
            SCOPED_TRACE(twoBitsPerPixel ? "2bpp" : "4bpp");
            const unsigned width = twoBitsPerPixel ? 16 : 8;
            const TestBlock block{c.modulation, c.colourA, c.colourB, false};
            const std::vector<uint8_t> rgba = Decode(Uniform(block, 4), width, 8, twoBitsPerPixel);
            for (unsigned y = 0; y < 8; ++y)
                for (unsigned x = 0; x < width; ++x)
                    ASSERT_EQ(RgbaAt(rgba, width, x, y), c.expected) << x << "," << y;
        }
    }
}

// Uniform 4 bpp blocks with A = (24, 0, 0) and B = (16, 16, 0); pixel (x, y) of each block
// holds modulation value (x + y) % 4, chosen so that every weight gives whole 5-bit values.
TEST(PvrtcDecodeLevel, ModulatesFourBitsPerPixelInBothModes)
{
    // Rows from the low byte up: 0 1 2 3 / 1 2 3 0 / 2 3 0 1 / 3 0 1 2.
    const uint32_t modulation = 0x934E39E4u;
    struct Case
    {
        const char* name;
        bool punchThrough;
        Rgba expected[4]; // by modulation value
    };
    const Case cases[] = {
        // Weights 0, 3/8, 5/8, 1: red 24, 21, 19, 16 and green 0, 6, 10, 16.
        {"standard",
         false,
         {Opaque(24, 0, 0), Opaque(21, 6, 0), Opaque(19, 10, 0), Opaque(16, 16, 0)}},
        // Weights 0, 1/2, 1/2 with no alpha, 1.
        {"punch-through",
         true,
         {Opaque(24, 0, 0), Opaque(20, 8, 0), {Widen5(20), Widen5(8), 0, 0}, Opaque(16, 16, 0)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TestBlock block{modulation, OpaqueA(24, 0, 0), OpaqueB(16, 16, 0), c.punchThrough};
        const std::vector<uint8_t> rgba = Decode(Uniform(block, 4), 8, 8, false);
        for (unsigned y = 0; y < 8; ++y)
            for (unsigned x = 0; x < 8; ++x)
                EXPECT_EQ(RgbaAt(rgba, 8, x, y), c.expected[(x + y) % 4]) << x << "," << y;
    }
}

TEST(PvrtcDecodeLevel, TwoBitsPerPixelDirectModeTakesOneBitPerPixel)
{
    // Each byte is one row of eight pixels, lowest bit leftmost.
    const uint32_t modulation = 0xA50F8001u;
    const char* const rows[4] = {"B.......", ".......B", "BBBB....", "B.B..B.B"};
    const TestBlock block{modulation, OpaqueA(0, 0, 0), OpaqueB(31, 31, 31), false};
    const std::vector<uint8_t> rgba = Decode(Uniform(block, 4), 16, 8, true);
    for (unsigned y = 0; y < 8; ++y)
    {
        for (unsigned x = 0; x < 16; ++x)
        {
            const bool colourB = rows[y % 4][x % 8] == 'B';
            EXPECT_EQ(RgbaAt(rgba, 16, x, y), colourB ? Opaque(31, 31, 31) : Opaque(0, 0, 0))
                << x << "," << y;
        }
    }
}

// Stored 2-bit values for the checkerboard pixels of a 2 bpp block, value i at bits 2i: row 0
// holds x = 0, 2, 4, 6, row 1 x = 1, 3, 5, 7, row 2 x = 0, 2, 4, 6, row 3 x = 1, 3, 5, 7.
uint32_t StoredValues(const std::array<unsigned, 16>& values)
{
    uint32_t word = 0;
    for (unsigned index = 0; index < 16; ++index)
        word |= values[index] << 2 * index;
    return word;
}

// A = black and B = red 8, so the red channel shows the modulation weight in eighths.
TEST(PvrtcDecodeLevel, TwoBitsPerPixelAveragesUnstoredPixels)
{
    struct Probe
    {
        unsigned x;
        unsigned y;
        unsigned weight;
    };
    struct Case
    {
        const char* name;
        std::array<unsigned, 16> stored;
        std::vector<Probe> probes;
    };
    // Weights in the block with every value at face value (value 0 reads 2 = 11 and value 10
    // reads 1 in the four-neighbour case, where only value 0 carries a mode bit):
    //   row 0: x0 8, x2 3, x4 5, x6 0      row 1: x1 8, x3 0, x5 3, x7 5
    //   row 2: x0 0, x2 8, x4 3, x6 5      row 3: x1 3, x3 5, x5 8, x7 0
    const Case cases[] = {
        {"four neighbours",
         {2, 1, 2, 0, 3, 0, 1, 2, 0, 3, 1, 2, 1, 2, 3, 0},
         {{0, 0, 8},
          {2, 0, 3},
          {4, 2, 3},
          {1, 0, 6},   // (8 + 3 + 3 above, wrapped + 8 + 2) / 4
          {0, 1, 5},   // (5 left, wrapped + 8 + 8 + 0 + 2) / 4
          {7, 0, 3},   // (0 + 8 right, wrapped + 0 above, wrapped + 5 + 2) / 4
          {4, 1, 3}}}, // (0 + 3 + 5 + 3 + 2) / 4
        // Value 0 = 01 names a one-axis mode and reads 0; value 10 = 10 picks horizontal and
        // reads 11.
        {"horizontal",
         {1, 1, 2, 0, 3, 0, 1, 2, 0, 3, 2, 2, 1, 2, 3, 0},
         {{0, 0, 0},
          {4, 2, 8},
          {1, 0, 2},   // (0 + 3 + 1) / 2
          {3, 2, 8},   // (8 + 8 + 1) / 2
          {5, 2, 7},   // (8 + 5 + 1) / 2
          {0, 1, 7}}}, // (5 left, wrapped + 8 + 1) / 2
        // Value 0 = 11 reads 11; value 10 = 01 picks vertical and reads 0.
        {"vertical",
         {3, 1, 2, 0, 3, 0, 1, 2, 0, 3, 1, 2, 1, 2, 3, 0},
         {{0, 0, 8},
          {4, 2, 0},
          {1, 0, 6},   // (3 above, wrapped + 8 + 1) / 2
          {4, 1, 3},   // (5 + 0 + 1) / 2
          {4, 3, 3},   // (0 + 5 below, wrapped + 1) / 2
          {0, 1, 4}}}, // (8 + 0 + 1) / 2
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TestBlock block{StoredValues(c.stored), OpaqueA(0, 0, 0), OpaqueB(8, 0, 0), true};
        const std::vector<uint8_t> rgba = Decode(Uniform(block, 4), 16, 8, true);
        for (const Probe& probe : c.probes)
        {
            // Every block is the same, so the second block row must agree with the first.
            for (unsigned blockY : {0u, 4u})
                EXPECT_EQ(RgbaAt(rgba, 16, probe.x, probe.y + blockY), Opaque(probe.weight, 0, 0))
                    << probe.x << "," << probe.y + blockY;
        }
    }
}

TEST(PvrtcDecodeLevel, TwoBitsPerPixelAveragesAcrossBlocksOfAnyMode)
{
    // Left column: four-neighbour averaging with every stored value 0; right column: direct
    // mode with every bit set, weight 8 everywhere.
    const TestBlock averaging{0, OpaqueA(0, 0, 0), OpaqueB(8, 0, 0), true};
    const TestBlock direct{0xFFFFFFFFu, OpaqueA(0, 0, 0), OpaqueB(8, 0, 0), false};
    const std::vector<uint8_t> rgba =
        Decode(Pack({averaging, direct, averaging, direct}, kTwoByTwoOrder), 16, 8, true);
    struct Case
    {
        unsigned x;
        unsigned y;
        unsigned weight;
    };
    const Case cases[] = {
        {7, 0, 2},             // right neighbour in the direct block: (8 + 2) / 4
        {7, 2, 2},  {0, 1, 2}, // left neighbour wraps into the direct block
        {1, 0, 0},             // all neighbours averaging, the one above in the lower block
        {3, 2, 0},  {8, 1, 8}, // direct pixels stay as stored
        {15, 7, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RgbaAt(rgba, 16, c.x, c.y), Opaque(c.weight, 0, 0)) << c.x << "," << c.y;
}

// Levels under the 2×2-block minimum decode from their whole 32 bytes and write exactly their
// own pixels; padded grids of other sizes likewise. Vectors of the exact size let the
// sanitiser catch reads past the data.
TEST(PvrtcDecodeLevel, DecodesSmallAndPaddedLevelsWithinTheirData)
{
    struct Case
    {
        unsigned width;
        unsigned height;
        bool twoBitsPerPixel;
        size_t blocks;
    };
    const Case cases[] = {
        {1, 1, false, 4}, {2, 2, false, 4},    {4, 4, false, 4}, {8, 8, false, 4},
        {1, 1, true, 4},  {2, 2, true, 4},     {4, 4, true, 4},  {8, 4, true, 4},
        {16, 8, true, 4}, {12, 12, false, 16}, {24, 8, true, 8}, {4, 16, false, 8},
    };
    const uint8_t guard = 0xCD;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << " 2bpp " << c.twoBitsPerPixel);
        // Blue 0110 gains its top bit: 01100 = 12.
        const TestBlock block{0, OpaqueA(20, 10, 6), OpaqueB(0, 0, 0), false};
        const std::vector<uint8_t> data = Uniform(block, c.blocks);
        const size_t pixelBytes = size_t(c.width) * c.height * 4;
        std::vector<uint8_t> rgba(pixelBytes + 16, guard);
        ASSERT_TRUE(PvrtcDecodeLevel(data.data(), data.size(), c.width, c.height, c.twoBitsPerPixel,
                                     rgba.data()));
        for (size_t offset = 0; offset < pixelBytes; offset += 4)
            ASSERT_EQ(RgbaAt(rgba, c.width, unsigned(offset / 4 % c.width),
                             unsigned(offset / 4 / c.width)),
                      Opaque(20, 10, 12));
        for (size_t offset = pixelBytes; offset < rgba.size(); ++offset)
            ASSERT_EQ(rgba[offset], guard) << "written past the level at " << offset;
    }
}

TEST(PvrtcDecodeLevel, RefusesShortDataAndEmptyLevelsWritingNothing)
{
    struct Case
    {
        const char* name;
        unsigned width;
        unsigned height;
        bool twoBitsPerPixel;
        size_t dataBytes;
    };
    const Case cases[] = {
        {"one byte short of 2x2 blocks", 8, 8, false, 31},
        {"tiny level one byte short", 1, 1, false, 31},
        {"2bpp one byte short", 16, 8, true, 31},
        {"one byte short of 4x4 blocks", 16, 16, false, 127},
        // A tall level's stored size is below the 2-block-wide grid it decodes on.
        {"tall 2bpp level at its stored size", 8, 16, true, 32},
        {"no data", 4, 4, false, 0},
        {"zero width", 0, 8, false, 32},
        {"zero height", 8, 0, true, 32},
        {"huge level", 0xFFFFFFFFu, 0xFFFFFFFFu, false, 64},
    };
    const uint8_t guard = 0xCD;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> data(c.dataBytes + 1, 0xFF);
        std::vector<uint8_t> rgba(64, guard);
        EXPECT_FALSE(PvrtcDecodeLevel(data.data(), c.dataBytes, c.width, c.height,
                                      c.twoBitsPerPixel, rgba.data()));
        EXPECT_EQ(rgba, std::vector<uint8_t>(64, guard));
    }
}

} // namespace
