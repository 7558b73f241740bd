#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Mox::TestSupport {

// One pixel: red, green, blue, alpha.
using Rgba = std::array<uint8_t, 4>;

// The pixel at (x, y) of RGBA rows `width` pixels wide, as pictures and read-backs hold them.
inline Rgba RgbaAt(const std::vector<uint8_t>& rgba, unsigned width, unsigned x, unsigned y)
{
    const size_t offset = (size_t(y) * width + x) * 4;
    return {rgba[offset], rgba[offset + 1], rgba[offset + 2], rgba[offset + 3]};
}

// Every channel within `tolerance` of the expected one.
inline void ExpectRgbaNear(const Rgba& actual, const Rgba& expected, int tolerance)
{
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_NEAR(actual[channel], expected[channel], tolerance) << "channel " << channel;
}

} // namespace Mox::TestSupport
