#pragma once
#include "scene/SMesh.h"

namespace Mox {

// Makes a raw mesh record and writes single vertices and triangles into it.
// The editor never frees its record: whoever takes it with GetData owns it.
// A null record after Create or ConvertVtxFormat means the sizes were refused.
class FMesh
{
public:
    FMesh();
    virtual ~FMesh();

    // Frees the blocks but keeps the (now empty) record.
    virtual void Release();
    virtual void Create();
    // Refuses, leaving `record` null, a vertex or index block past MaxBlockBytes.
    virtual void Create(const SVtxFormat* format, unsigned int vtxCount, char indxKind,
                        unsigned int indxCount);
    // Re-lays the vertices for `newFormat`, copying the components both layouts
    // carry. A new vertex block past MaxBlockBytes is refused: `record` becomes
    // null and the record is left as it was to whoever took it with GetData.
    virtual void ConvertVtxFormat(const SVtxFormat* newFormat);
    virtual void Stripify();
    virtual SMesh* GetData();
    virtual unsigned int GetVtxCount();
    virtual unsigned int GetIndxCount();

    // The setters write at the first component of their type and skip a layout
    // without it; vertex and triangle numbers are the caller's to keep in range.
    virtual void SetPosition(unsigned int vertex, float x, float y, float z);
    virtual void SetNormal(unsigned int vertex, float x, float y, float z);
    virtual void SetColor(unsigned int vertex, unsigned char r, unsigned char g, unsigned char b,
                          unsigned char a);
    // Writes the `set`-th texture-coordinate component, counted across the three
    // encodings (IsVtxUv).
    virtual void SetUv(unsigned int vertex, float u, float v, unsigned char set);
    // Stores the indices truncated to the record's index width.
    virtual void SetTriangle(unsigned int triangle, unsigned int i0, unsigned int i1,
                             unsigned int i2);

    SMesh* record;
};

} // namespace Mox
