#pragma once
#include "foundation/Array.h"
#include "foundation/SMatrix.h"
#include "scene/IMaterial.h"
#include <cstdint>

namespace Mox {

class GLStateCache;
class ISubmesh;
class ITexture;

// The engine's only material: a base texture, optionally multiplied by a lightmap on the
// second texture unit, an optional texture matrix, and a blend kind that picks its pass.
// Culling queues submeshes on it; its pass draws and empties the queue.
class GLStandardMaterial : public IMaterial
{
public:
    GLStandardMaterial();
    // The textures belong to the scene loader and are left alone.
    ~GLStandardMaterial() override;

    // Sets up the textures once and draws every queued submesh with its model-view matrix;
    // the pass id is not used. Without a base texture prints a line and draws nothing.
    void Render(unsigned int passId) override;
    void Add2MeshCache(ISubmesh* submesh, SMatrix modelView) override;
    // Blend kind 1 gives the blend pass, 2 the alpha-test pass, anything else the depth pass.
    unsigned int GetRequiredPassIds() const override;
    // One matrix for every unit named so far: unit u sets bit u + 1 of textureMatrixUnits
    // (so unit 2 names both units), and the last matrix given serves them all.
    void SetTextureMatrix(const float* matrix, unsigned int textureUnit) override;

    uint8_t textureMatrixUnits = 0; // bit 0: unit 0, bit 1: unit 1
    Array<ISubmesh*, true, false> submeshQueue;
    Array<SMatrix, true, true> matrixQueue; // parallel to submeshQueue
    ITexture* baseTexture = nullptr;        // not owned
    ITexture* lightmapTexture = nullptr;    // not owned; null for none
    int8_t blendKind = 0;                   // 0 opaque, 1 blended, 2 alpha-tested
    SMatrix textureMatrix;
    // The render manager's, set when the material is added to it; null (calls straight to GL)
    // for a material no manager draws.
    GLStateCache* stateCache = nullptr;

private:
    void SetUpLightmap();
    // Both queues drop their entries but keep their capacity, so a steady scene
    // allocates nothing per frame.
    void EmptyQueues();
};

} // namespace Mox
