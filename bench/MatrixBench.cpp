#include "foundation/FMath.h"
#include "foundation/SMatrix.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace Mox {
namespace {

// The affine product every node's update makes of its parent's world and its own local matrix.
void BM_SMatrixMultiply3x4(benchmark::State& state)
{
    SMatrix parent;
    SMatrix local;
    SMatrix world;
    SMatrixSetIdentity(parent.m);
    SMatrixSetIdentity(local.m);
    SMatrixSetIdentity(world.m);
    SMatrixSetRotation(0.3f, 0.5f, 0.7f, parent.m);
    SMatrixSetRotation(-0.2f, 1.1f, 0.4f, local.m);
    parent.m[12] = 4.0f;
    local.m[13] = -2.5f;
    for (auto _ : state)
    {
        SMatrixMultiply3x4(parent.m, local.m, world.m);
        benchmark::DoNotOptimize(world);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SMatrixMultiply3x4);

// The inverse square root every normalisation uses, over lengths from tiny to large.
void BM_FInvSqrt(benchmark::State& state)
{
    std::vector<float> squaredLengths(1024);
    for (size_t index = 0; index < squaredLengths.size(); ++index)
        squaredLengths[index] = 0.01f + float(index) * 0.37f;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float squaredLength : squaredLengths)
            sum += FInvSqrt(squaredLength);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(squaredLengths.size()));
}
BENCHMARK(BM_FInvSqrt);

} // namespace
} // namespace Mox
