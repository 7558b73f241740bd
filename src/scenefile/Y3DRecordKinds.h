#pragma once
#include <cstdint>

namespace Mox {

// The record kinds of scene files that the loader resolves. Other kinds are indexed
// and checked for duplicate names, but nothing reads them.
constexpr uint16_t kY3DScene = 0x11;
constexpr uint16_t kY3DGroupNode = 0x12;
constexpr uint16_t kY3DGeometryNode = 0x13;
constexpr uint16_t kY3DCameraNode = 0x14;
// 0x15 to 0x17 are further node kinds, built as plain groups.
constexpr uint16_t kY3DLastNode = 0x17;
constexpr uint16_t kY3DMesh = 0x18;
constexpr uint16_t kY3DTexture = 0x19;
constexpr uint16_t kY3DMaterial = 0x21;
constexpr uint16_t kY3DPhysicsNode = 0x100;
constexpr uint16_t kY3DFont = 0x1000;
constexpr uint16_t kY3DScriptChunk = 0x8000;

} // namespace Mox
