// Writes the demo's button images, so the game folder holds no file that was not made
// from the repository's text when the project builds:
//   demo_button_images OUTPUT_FOLDER
// button-up.png and button-down.png: 96 x 36 RGBA, a dark and a lit face inside a light
// frame, through the same PNG writer the tests use.
#include "support/TestPng.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWidth = 96;
constexpr uint32_t kHeight = 36;
constexpr uint32_t kFrame = 2;

// A face of `face` (0xRRGGBBAA) inside a frame of `frame`, its corners cut so the button
// reads as one.
std::vector<uint8_t> ButtonPixels(uint32_t face, uint32_t frame)
{
    std::vector<uint8_t> rgba;
    rgba.reserve(kWidth * kHeight * 4);
    for (uint32_t y = 0; y < kHeight; ++y)
    {
        for (uint32_t x = 0; x < kWidth; ++x)
        {
            const bool corner =
                (x < kFrame || x >= kWidth - kFrame) && (y < kFrame || y >= kHeight - kFrame);
            const bool edge =
                x < kFrame || x >= kWidth - kFrame || y < kFrame || y >= kHeight - kFrame;
            const uint32_t colour = corner ? 0 : edge ? frame : face;
            for (int shift = 24; shift >= 0; shift -= 8)
                rgba.push_back(uint8_t(colour >> shift));
        }
    }
    return rgba;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    if (!MoxTest::WriteRgbaPng(folder + "button-up.png", kWidth, kHeight,
                               ButtonPixels(0x2E3A4AE0u, 0xD8E0E8FFu)) ||
        !MoxTest::WriteRgbaPng(folder + "button-down.png", kWidth, kHeight,
                               ButtonPixels(0xE0A030F0u, 0xFFFFFFFFu)))
    {
        std::fprintf(stderr, "demo_button_images: cannot write the images into %s\n",
                     folder.c_str());
        return 1;
    }
    return 0;
}
