#pragma once
#include "scene/SMesh.h"
#include "y3dwrite/Y3DNodeWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Mox {

// The payload of a physics node record (0x100): one body, its shapes and constraints by
// name, and its dynamic attributes.
struct Y3DPhysicsNodeSpec
{
    bool noContactResponse = false;
    bool neverSleep = false;
    float mass = 1.0f;
    float friction = 0.5f;
    float restitution = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    std::vector<std::string> shapes;      // at most 255
    std::vector<std::string> constraints; // at most 255
    std::vector<Y3DAttributeSpec> attributes;
};

std::vector<uint8_t> Y3DEncodePhysicsNode(const Y3DPhysicsNodeSpec& node);

// The payload of a shape record (0x200 to 0x700): its matrix and the data of its kind.
// `sizes` holds the values as the file stores them (box 3, sphere 1, cylinder 3 with the
// first one negated by the loader, cone 2); convex and triangle-mesh shapes take
// `vertices` (x, y, z each), `indices` and the index byte.
struct Y3DShapeSpec
{
    // Sets the translation column of the matrix.
    void SetPosition(float x, float y, float z);

    uint16_t kind = 0x200;
    float rows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    std::vector<float> sizes;
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    uint8_t indexByte = kIndexWidth16;
};

std::vector<uint8_t> Y3DEncodeShape(const Y3DShapeSpec& shape);

// The payload of a constraint record: a hinge (0x800 to 0x8FF) or a point (0x900). An
// empty `other` holds the body to the world.
struct Y3DConstraintSpec
{
    uint16_t kind = 0x800;
    std::string other;
    float pivot[3] = {0, 0, 0};
    float axis[3] = {0, 0, 1}; // hinges only
};

std::vector<uint8_t> Y3DEncodeConstraint(const Y3DConstraintSpec& constraint);

} // namespace Mox
