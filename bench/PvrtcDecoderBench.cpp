#include "render/gl/PvrtcDecoder.h"
#include "scene/STexture.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace Mox {
namespace {

// One 256×256 level decoded to RGBA, as every PVRTC texture level is loaded on a driver without
// PVRTC; the argument is the bits per pixel. Random blocks (fixed seed) mix the colour and
// modulation modes a real image would.
void BM_PvrtcDecodeLevel(benchmark::State& state)
{
    constexpr unsigned side = 256;
    const bool twoBitsPerPixel = state.range(0) == 2;
    std::vector<uint8_t> data(
        STextureLevelSize(twoBitsPerPixel ? kPixelPvrtc2RGBA : kPixelPvrtc4RGBA, side, side));
    std::minstd_rand random(1);
    for (uint8_t& byte : data)
        byte = uint8_t(random());
    std::vector<uint8_t> rgba(size_t(side) * side * 4);
    for (auto _ : state)
    {
        if (!PvrtcDecodeLevel(data.data(), data.size(), side, side, twoBitsPerPixel, rgba.data()))
        {
            state.SkipWithError("the level was refused");
            break;
        }
        benchmark::DoNotOptimize(rgba.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rgba.size()));
}
BENCHMARK(BM_PvrtcDecodeLevel)->Arg(4)->Arg(2);

} // namespace
} // namespace Mox
