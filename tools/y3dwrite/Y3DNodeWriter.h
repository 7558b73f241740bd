#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Mox {

// One dynamic attribute of a node record. Types 8 (int), 12 (float), 14 (bool), 15
// (string) carry their value, 0x2000 a length and `text` as its bytes; any other type is
// written as its type and name only, as a file would hold an attribute the engine does not
// know.
struct Y3DAttributeSpec
{
    static Y3DAttributeSpec Int(const std::string& name, int32_t value);
    static Y3DAttributeSpec Float(const std::string& name, float value);
    static Y3DAttributeSpec Bool(const std::string& name, bool value);
    static Y3DAttributeSpec String(const std::string& name, const std::string& value);
    static Y3DAttributeSpec Blob(const std::string& name, const std::string& bytes);
    static Y3DAttributeSpec Other(uint16_t type, const std::string& name);

    uint16_t type = 0;
    std::string name;
    int32_t intValue = 0;
    float floatValue = 0;
    bool boolValue = false;
    std::string text;
};

// The payload of a node record (kinds 18 to 23). `mesh` is written for geometry nodes
// (kind 19) only, the projection for camera nodes (kind 20) only.
struct Y3DNodeSpec
{
    // Sets the translation column of the transform.
    void SetPosition(float x, float y, float z);

    bool visible = true;
    // The top three rows of the local transform, row by row: rotation and translation.
    float rows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    std::string label; // read and ignored by the loader
    std::vector<std::string> children;
    std::vector<Y3DAttributeSpec> attributes;
    std::string mesh;
    float fieldOfView = 1.0f; // radians
    float nearPlane = 1.0f;
    float farPlane = 100.0f;
};

std::vector<uint8_t> Y3DEncodeNode(uint16_t kind, const Y3DNodeSpec& node);

class Y3DPayloadWriter;
// A u16 count and the attributes, as node and physics node records hold them.
void Y3DWriteAttributes(Y3DPayloadWriter& out, const std::vector<Y3DAttributeSpec>& attributes);

// The payload of a scene record: its top-level nodes and its physics nodes, by name.
struct Y3DSceneSpec
{
    std::vector<std::string> children;
    std::vector<std::string> physicsNodes;
};

std::vector<uint8_t> Y3DEncodeScene(const Y3DSceneSpec& scene);

} // namespace Mox
