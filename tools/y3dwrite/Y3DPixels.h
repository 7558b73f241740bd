#pragma once
#include "y3dwrite/Y3DResourceWriter.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Mox {

// The colour (0xRRGGBBAA) of pixel (x, y), y counted from the top row.
using Y3DPixelSource = std::function<uint32_t(unsigned int x, unsigned int y)>;

// Fills `out` with a texture of pixel type 1 (RGB8), 2 (RGBA8) or 3 (RGB565), made with the
// engine's own texture editor so the bytes and the mipmap chain are laid out as the loader
// reads them. False, with `error`, for another type or a side past the engine's limit.
bool Y3DMakeTexture(int8_t type, uint16_t width, uint16_t height, bool mipmaps,
                    const Y3DPixelSource& colour, Y3DTextureSpec& out, std::string& error);

// A texture of one colour; a checkerboard of two, in square cells of `cell` pixels
// starting with `first` at the top left.
bool Y3DSolidTexture(int8_t type, uint16_t width, uint16_t height, bool mipmaps, uint32_t rgba,
                     Y3DTextureSpec& out, std::string& error);
bool Y3DCheckerTexture(int8_t type, uint16_t width, uint16_t height, bool mipmaps, uint32_t first,
                       uint32_t second, unsigned int cell, Y3DTextureSpec& out, std::string& error);

// Reads a PNG file of any colour type (through libpng) and makes a texture of `type` from it.
bool Y3DTextureFromPng(const std::string& path, int8_t type, bool mipmaps, Y3DTextureSpec& out,
                       std::string& error);

} // namespace Mox
