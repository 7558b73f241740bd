#include "render/gl/PvrtcDecoder.h"
#include "scene/STexture.h"

#include <algorithm>
#include <vector>

namespace Mox {
namespace {

constexpr size_t kBlockHeight = 4;
constexpr size_t kBytesPerBlock = 8;
// Every pixel blends four block centres, so a level needs at least two blocks each way:
// the smallest level a texture record stores.
constexpr uint64_t kMinBlocksPerSide = 2;
static_assert(kMinBlocksPerSide * kMinBlocksPerSide * kBytesPerBlock == kPvrtcMinLevelBytes,
              "the smallest grid is the smallest stored level");

// Modulation weights count eighths of the way from colour A to colour B.
constexpr int kFullWeight = 8;
constexpr int kStandardWeights[4] = {0, 3, 5, 8};
constexpr int kPunchThroughWeights[4] = {0, 4, 4, 8};
constexpr uint32_t kPunchThroughValue = 2;

// One block colour with red, green and blue at 5 bits and alpha at 4 bits: the common
// precision every stored layout widens to before blending.
struct Colour
{
    int r;
    int g;
    int b;
    int a;
};

// How a block turns its modulation word into a weight per pixel.
enum class Modulation
{
    Standard,          // 4 bpp: 2 bits a pixel
    PunchThrough,      // 4 bpp: 2 bits a pixel; value 2 is half-way and fully transparent
    Direct,            // 2 bpp: 1 bit a pixel, colour A or colour B
    AverageFour,       // 2 bpp: 2 bits for every other pixel; the rest average 4 neighbours
    AverageHorizontal, // 2 bpp: as above, averaging the left and right neighbours
    AverageVertical,   // 2 bpp: as above, averaging the neighbours above and below
};

// One block unpacked from its 64 bits.
struct Block
{
    Colour colourA;
    Colour colourB;
    Modulation modulation;
    uint32_t modulationBits;
};

// A pixel's place between colour A (weight 0) and colour B (kFullWeight).
struct PixelModulation
{
    int weight;
    bool transparent;
};

// The unpacked blocks of one level in row order. Lookups wrap around the edges because the
// format blends and averages across them.
struct BlockGrid
{
    size_t blocksX;
    size_t blocksY;
    size_t blockWidth;
    std::vector<Block> blocks;

    const Block& At(size_t x, size_t y) const
    {
        return blocks[(y & (blocksY - 1)) * blocksX + (x & (blocksX - 1))];
    }
    // Pixel coordinates may have wrapped below 0: both sides are powers of two, so the
    // unsigned division and remainder still land on the right block and pixel.
    const Block& BlockOfPixel(size_t x, size_t y) const
    {
        return At(x / blockWidth, y / kBlockHeight);
    }
};

uint32_t ReadLittleEndian32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

int Widen3To5(uint32_t value)
{
    return int(value << 2 | value >> 1);
}

int Widen4To5(uint32_t value)
{
    return int(value << 1 | value >> 3);
}

// The 3 stored bits become the top of 4 with a zero below, so a translucent colour never
// reaches full opacity: the opaque layouts stand for that.
int TranslucentAlpha(uint32_t colourHalf)
{
    return int((colourHalf >> 12 & 7) << 1);
}

// Colour A is the low half of the colour word above its mode bit, hence one bit less of blue
// than colour B. Bit 15 chooses opaque RGB554 or translucent ARGB3443.
Colour UnpackColourA(uint32_t colourWord)
{
    if (colourWord & 0x8000u)
        return {int(colourWord >> 10 & 31), int(colourWord >> 5 & 31),
                Widen4To5(colourWord >> 1 & 15), 15};
    return {Widen4To5(colourWord >> 8 & 15), Widen4To5(colourWord >> 4 & 15),
            Widen3To5(colourWord >> 1 & 7), TranslucentAlpha(colourWord)};
}

// Colour B is the high half: bit 31 chooses opaque RGB555 or translucent ARGB3444.
Colour UnpackColourB(uint32_t colourWord)
{
    const uint32_t half = colourWord >> 16;
    if (half & 0x8000u)
        return {int(half >> 10 & 31), int(half >> 5 & 31), int(half & 31), 15};
    return {Widen4To5(half >> 8 & 15), Widen4To5(half >> 4 & 15), Widen4To5(half & 15),
            TranslucentAlpha(half)};
}

uint32_t CopyBitDown(uint32_t bits, unsigned lowBit)
{
    const uint32_t highBit = bits >> (lowBit + 1) & 1;
    return (bits & ~(1u << lowBit)) | highBit << lowBit;
}

// The low bits of stored values 0 and 10 name the averaging mode, so those values keep only
// their high bit, copied down. Value 10 carries a mode only when value 0 says so.
void ChooseAveraging(Block& block)
{
    uint32_t& bits = block.modulationBits;
    if (bits & 1)
    {
        block.modulation =
            (bits & 1u << 20) ? Modulation::AverageVertical : Modulation::AverageHorizontal;
        bits = CopyBitDown(bits, 20);
    }
    else
    {
        block.modulation = Modulation::AverageFour;
    }
    bits = CopyBitDown(bits, 0);
}

// A block is the modulation word, then the colour word; bit 0 of the colour word is the
// modulation mode flag.
Block UnpackBlock(const uint8_t* bytes, bool twoBitsPerPixel)
{
    const uint32_t colourWord = ReadLittleEndian32(bytes + 4);
    Block block{UnpackColourA(colourWord), UnpackColourB(colourWord), Modulation::Standard,
                ReadLittleEndian32(bytes)};
    const bool modeFlag = colourWord & 1;
    if (!twoBitsPerPixel)
        block.modulation = modeFlag ? Modulation::PunchThrough : Modulation::Standard;
    else if (!modeFlag)
        block.modulation = Modulation::Direct;
    else
        ChooseAveraging(block);
    return block;
}

// Blocks are stored in Z order: the bits of y and x interleave, y lowest, for as many bits as
// the shorter side has; the longer side's remaining bits follow in plain order.
size_t MortonIndex(size_t x, size_t y, size_t blocksX, size_t blocksY)
{
    const size_t shorterSide = std::min(blocksX, blocksY);
    unsigned sharedBits = 0;
    while (size_t(1) << sharedBits < shorterSide)
        ++sharedBits;
    size_t index = 0;
    for (unsigned bit = 0; bit < sharedBits; ++bit)
        index |= (y >> bit & 1) << 2 * bit | (x >> bit & 1) << (2 * bit + 1);
    const size_t longerCoordinate = blocksX > blocksY ? x : y;
    return index | (longerCoordinate >> sharedBits) << 2 * sharedBits;
}

// Blocks along one side: enough to cover it, at least two, rounded up to a power of two.
uint64_t GridSide(unsigned pixels, size_t blockSide)
{
    const uint64_t covering = (uint64_t(pixels) + blockSide - 1) / blockSide;
    uint64_t blocks = 1;
    while (blocks < std::max(covering, kMinBlocksPerSide))
        blocks <<= 1;
    return blocks;
}

BlockGrid UnpackGrid(const uint8_t* data, size_t blocksX, size_t blocksY, bool twoBitsPerPixel)
{
    BlockGrid grid{blocksX, blocksY, twoBitsPerPixel ? size_t(8) : size_t(4), {}};
    grid.blocks.reserve(blocksX * blocksY);
    for (size_t y = 0; y < blocksY; ++y)
        for (size_t x = 0; x < blocksX; ++x)
            grid.blocks.push_back(UnpackBlock(
                data + MortonIndex(x, y, blocksX, blocksY) * kBytesPerBlock, twoBitsPerPixel));
    return grid;
}

void AddWeighted(Colour& sum, const Colour& colour, int weight)
{
    sum.r += colour.r * weight;
    sum.g += colour.g * weight;
    sum.b += colour.b * weight;
    sum.a += colour.a * weight;
}

// Colours A and B at one pixel, blended bilinearly from the four nearest block centres and
// scaled by the block's pixel count (the blend weights sum to it).
struct BlendedColours
{
    Colour a;
    Colour b;
};

BlendedColours BlendColours(const BlockGrid& grid, size_t x, size_t y)
{
    // A block's colours belong to its centre, half a block in from its corner.
    const size_t shiftedX = x - grid.blockWidth / 2;
    const size_t shiftedY = y - kBlockHeight / 2;
    const size_t left = shiftedX / grid.blockWidth;
    const size_t top = shiftedY / kBlockHeight;
    const int fractionX = int(shiftedX % grid.blockWidth);
    const int fractionY = int(shiftedY % kBlockHeight);
    const int restX = int(grid.blockWidth) - fractionX;
    const int restY = int(kBlockHeight) - fractionY;

    const Block* corners[4] = {&grid.At(left, top), &grid.At(left + 1, top),
                               &grid.At(left, top + 1), &grid.At(left + 1, top + 1)};
    const int weights[4] = {restX * restY, fractionX * restY, restX * fractionY,
                            fractionX * fractionY};
    BlendedColours blended{};
    for (int corner = 0; corner < 4; ++corner)
    {
        AddWeighted(blended.a, corners[corner]->colourA, weights[corner]);
        AddWeighted(blended.b, corners[corner]->colourB, weights[corner]);
    }
    return blended;
}

// The weight a 2 bpp block stores for one of its pixels: every pixel in direct mode, the
// checkerboard half whose coordinates sum to an even number in the averaging modes.
int StoredWeight(const BlockGrid& grid, size_t x, size_t y)
{
    const Block& block = grid.BlockOfPixel(x, y);
    const size_t localX = x % grid.blockWidth;
    const size_t localY = y % kBlockHeight;
    if (block.modulation == Modulation::Direct)
        return (block.modulationBits >> (localY * grid.blockWidth + localX) & 1) ? kFullWeight : 0;
    const size_t valueIndex = localY * grid.blockWidth / 2 + localX / 2;
    return kStandardWeights[block.modulationBits >> 2 * valueIndex & 3];
}

int TwoBitsPerPixelWeight(const BlockGrid& grid, size_t x, size_t y)
{
    const Modulation modulation = grid.BlockOfPixel(x, y).modulation;
    // Block sides are even, so the neighbours of an unstored pixel are stored ones even
    // across a block edge, where they come from the neighbouring block whatever its mode.
    if (modulation == Modulation::Direct || (x + y) % 2 == 0)
        return StoredWeight(grid, x, y);
    if (modulation == Modulation::AverageHorizontal)
        return (StoredWeight(grid, x - 1, y) + StoredWeight(grid, x + 1, y) + 1) / 2;
    if (modulation == Modulation::AverageVertical)
        return (StoredWeight(grid, x, y - 1) + StoredWeight(grid, x, y + 1) + 1) / 2;
    return (StoredWeight(grid, x - 1, y) + StoredWeight(grid, x + 1, y) +
            StoredWeight(grid, x, y - 1) + StoredWeight(grid, x, y + 1) + 2) /
           4;
}

PixelModulation ModulationAt(const BlockGrid& grid, size_t x, size_t y)
{
    const Block& block = grid.BlockOfPixel(x, y);
    if (block.modulation != Modulation::Standard && block.modulation != Modulation::PunchThrough)
        return {TwoBitsPerPixelWeight(grid, x, y), false};
    const size_t pixelIndex = (y % kBlockHeight) * grid.blockWidth + x % grid.blockWidth;
    const uint32_t value = block.modulationBits >> 2 * pixelIndex & 3;
    if (block.modulation == Modulation::PunchThrough)
        return {kPunchThroughWeights[value], value == kPunchThroughValue};
    return {kStandardWeights[value], false};
}

// Widens a blended 5-bit channel carrying fractionBits below its point to 8 bits by
// replicating its top bits, which keeps whole values exact: 31 becomes 255.
uint8_t ColourByte(int blended, unsigned fractionBits)
{
    return uint8_t((blended * 8 + blended / 4) >> fractionBits);
}

// The same for a 4-bit alpha: 15 becomes 255.
uint8_t AlphaByte(int blended, unsigned fractionBits)
{
    return uint8_t((blended * 17) >> fractionBits);
}

int Modulate(int a, int b, int weight)
{
    return a * (kFullWeight - weight) + b * weight;
}

} // namespace

bool PvrtcDecodeLevel(const uint8_t* data, size_t dataSize, unsigned width, unsigned height,
                      bool twoBitsPerPixel, uint8_t* rgbaOut)
{
    if (data == nullptr || width == 0 || height == 0)
        return false;
    const size_t blockWidth = twoBitsPerPixel ? 8 : 4;
    const uint64_t blocksX = GridSide(width, blockWidth);
    const uint64_t blocksY = GridSide(height, kBlockHeight);
    // Divide, don't multiply out: the grid of a huge level would overflow in bytes.
    if (blocksX * blocksY > dataSize / kBytesPerBlock)
        return false;

    const BlockGrid grid = UnpackGrid(data, size_t(blocksX), size_t(blocksY), twoBitsPerPixel);
    // Blend weights sum to the block's pixel count and modulation to 8: 2^7 or 2^8 in all.
    const unsigned fractionBits = twoBitsPerPixel ? 8 : 7;
    uint8_t* pixel = rgbaOut;
    for (size_t y = 0; y < height; ++y)
    {
        for (size_t x = 0; x < width; ++x, pixel += 4)
        {
            const BlendedColours blended = BlendColours(grid, x, y);
            const PixelModulation modulation = ModulationAt(grid, x, y);
            const int weight = modulation.weight;
            pixel[0] = ColourByte(Modulate(blended.a.r, blended.b.r, weight), fractionBits);
            pixel[1] = ColourByte(Modulate(blended.a.g, blended.b.g, weight), fractionBits);
            pixel[2] = ColourByte(Modulate(blended.a.b, blended.b.b, weight), fractionBits);
            pixel[3] = modulation.transparent
                           ? 0
                           : AlphaByte(Modulate(blended.a.a, blended.b.a, weight), fractionBits);
        }
    }
    return true;
}

} // namespace Mox
