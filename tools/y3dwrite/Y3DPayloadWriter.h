#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Mox {

// Builds bytes in the scene files' encoding: little-endian numbers, IEEE single floats
// and zero-terminated strings. Record payloads and the container itself are made of it.
class Y3DPayloadWriter
{
public:
    void U8(uint8_t value);
    void I8(int8_t value);
    void U16(uint16_t value);
    void I16(int16_t value);
    void U32(uint32_t value);
    void I32(int32_t value);
    void F32(float value);
    // The bytes of `text` and a terminating zero.
    void String(const std::string& text);
    void Bytes(const void* data, size_t count);

    std::vector<uint8_t> bytes;
};

} // namespace Mox
