#pragma once
#include "scene/FMesh.h"
#include "scene/SMesh.h"
#include <cstdint>
#include <cstring>

namespace Mox::TestSupport {

// Raw 16-bit texture coordinates that the default texture matrix maps exactly onto 0 and 1.
constexpr int16_t kTexCoordZero = -32768;
constexpr int16_t kTexCoordOne = 32767;

// A raw mesh record of the rectangle x0..x1, y0..y1 at depth z, facing +z, as two triangles
// with 16-bit indices (kind 0x12): positions, then `textureSets` (0 to 3) sets of signed
// 16-bit texture coordinates running from 0 at (x0, y0) to 1 at (x1, y1). Stride 12 + 4 per set.
inline SMesh* MakeQuadRecord(float x0, float y0, float x1, float y1, float z,
                             unsigned textureSets = 1)
{
    SVtxFormat format[5] = {{0, kVtxPosition}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
    for (unsigned set = 0; set < textureSets; ++set)
        format[1 + set] = {int8_t(12 + 4 * set), kVtxUvShort};
    FMesh editor;
    editor.Create(format, 4, 0x12, 6);
    const float xs[2] = {x0, x1};
    const float ys[2] = {y0, y1};
    for (unsigned vertex = 0; vertex < 4; ++vertex)
    {
        editor.SetPosition(vertex, xs[vertex & 1], ys[vertex >> 1], z);
        const int16_t uv[2] = {(vertex & 1) ? kTexCoordOne : kTexCoordZero,
                               (vertex >> 1) ? kTexCoordOne : kTexCoordZero};
        SMesh* record = editor.GetData();
        for (unsigned set = 0; set < textureSets; ++set)
            std::memcpy(record->vertices + vertex * record->stride + 12 + 4 * set, uv, sizeof(uv));
    }
    // Corners 0..3 are (x0, y0), (x1, y0), (x0, y1), (x1, y1): both triangles anticlockwise.
    editor.SetTriangle(0, 0, 1, 2);
    editor.SetTriangle(1, 2, 1, 3);
    return editor.GetData();
}

} // namespace Mox::TestSupport
