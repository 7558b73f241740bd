/*
 * Appends numbers, floats, zero-terminated strings and raw bytes to the public `bytes` vector, and
 * every multi-byte number goes through the one little-endian helper. A record is built by calling
 * the writers in its field order and then taking `bytes`.
 */
#include "y3dwrite/Y3DPayloadWriter.h"

#include <cstring>

namespace Mox {

namespace {

// Byte by byte from the low end, so the output does not depend on the host's order.
void Little(std::vector<uint8_t>& out, uint64_t value, int byteCount)
{
    for (int index = 0; index < byteCount; ++index)
        out.push_back(uint8_t(value >> (8 * index)));
}

} // namespace

void Y3DPayloadWriter::U8(uint8_t value)
{
    bytes.push_back(value);
}

void Y3DPayloadWriter::I8(int8_t value)
{
    bytes.push_back(uint8_t(value));
}

void Y3DPayloadWriter::U16(uint16_t value)
{
    Little(bytes, value, 2);
}

void Y3DPayloadWriter::I16(int16_t value)
{
    // The cast keeps the two's-complement bits: -2 becomes 0xFFFE and is written FE FF.
    Little(bytes, uint16_t(value), 2);
}

void Y3DPayloadWriter::U32(uint32_t value)
{
    Little(bytes, value, 4);
}

void Y3DPayloadWriter::I32(int32_t value)
{
    Little(bytes, uint32_t(value), 4);
}

void Y3DPayloadWriter::F32(float value)
{
    uint32_t bits;
    // Copies the float's bit pattern, so 1.0f goes out as 0x3F800000, that is bytes 00 00 80 3F.
    std::memcpy(&bits, &value, sizeof bits);
    U32(bits);
}

void Y3DPayloadWriter::String(const std::string& text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
}

void Y3DPayloadWriter::Bytes(const void* data, size_t count)
{
    const uint8_t* first = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), first, first + count);
}

} // namespace Mox
