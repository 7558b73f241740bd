#pragma once
#include "foundation/CString.h"
#include "scene/ISubmesh.h"
#include <cstdint>

namespace Mox {

class GLStateCache;
struct SMesh;

// Draws one raw mesh record with client-side vertex arrays and one indexed draw call.
class GLSubmesh : public ISubmesh
{
public:
    // Takes over *record; the caller's pointer is left as it is. The record must have passed
    // CheckRecord. The flag is not used. Draws through `stateCache` when given (it must outlive
    // the draws), else straight to GL.
    GLSubmesh(SMesh** record, bool flag, GLStateCache* stateCache = nullptr);
    // Releases the record.
    ~GLSubmesh() override;

    void Render() override;
    // Indices / 3, whatever the primitive.
    unsigned int GetTriangleCount() const override;

    // True when drawing `record` reads only inside its blocks: every index names one of its
    // vertices (SMeshIndicesNameVertices) and every component the draw uses lies inside the
    // stride. A component the vertices do not carry is no fault: its array stays off.
    // Otherwise false, with the reason in `reason`.
    static bool CheckRecord(const SMesh* record, CString& reason);

    // The GL primitive and index type of an index kind byte (high four bits 1 triangles,
    // 2 strip, 3 points; low four bits 1 unsigned 8-bit, 2 unsigned 16-bit). False for any
    // other value of either half: such a record draws nothing.
    static bool DecodeIndexKind(uint8_t indxKind, unsigned int& primitive, unsigned int& indexType);

    SMesh* mesh;              // owned
    GLStateCache* stateCache; // not owned; null for none
};

} // namespace Mox
