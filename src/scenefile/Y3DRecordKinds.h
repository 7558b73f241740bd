#pragma once
#include <cstdint>

namespace Mox {

// The record kinds of scene files, the one place each is spelled: the loader, the fixture
// writer, the tests and the fuzzers all name them from here. Records of any other kind are
// indexed and checked for duplicate names, but nothing reads them.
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
constexpr uint16_t kY3DBoxShape = 0x200;
constexpr uint16_t kY3DSphereShape = 0x300;
constexpr uint16_t kY3DCylinderShape = 0x400;
constexpr uint16_t kY3DConeShape = 0x500;
constexpr uint16_t kY3DConvexShape = 0x600;
constexpr uint16_t kY3DTriangleMeshShape = 0x700;
// 0x800 to 0x8FF are hinge constraints.
constexpr uint16_t kY3DHingeConstraint = 0x800;
constexpr uint16_t kY3DPointConstraint = 0x900;
constexpr uint16_t kY3DFont = 0x1000;
// Compressed script chunks are scrambled as well as compressed; no other kind is.
constexpr uint16_t kY3DScriptChunk = 0x8000;

} // namespace Mox
