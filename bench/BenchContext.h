#pragma once
#include "app/GLFixedState.h"
#include "app/headless/HeadlessGLContext.h"
#include "scene/DeviceMetrics.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace Mox {

// A headless context of the default device size, current and set up for whole frames as the
// host sets it up. Null, with the benchmark marked as failed, when none can be made.
inline std::unique_ptr<HeadlessGLContext> CreateBenchContext(benchmark::State& state)
{
    constexpr unsigned width = 320;
    constexpr unsigned height = 480;
    std::unique_ptr<HeadlessGLContext> gl = HeadlessGLContext::Create(width, height);
    if (!gl)
    {
        state.SkipWithError("no headless GL context (see the line above)");
        return nullptr;
    }
    DeviceMetrics::deviceWidth = float(width);
    DeviceMetrics::deviceHeight = float(height);
    DeviceMetrics::aspect = float(width) / float(height);
    SetFixedGLState();
    return gl;
}

} // namespace Mox
