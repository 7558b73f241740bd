/*
 * Draws the submeshes that culling queued on this material with its textures, then puts back the
 * texture matrices it changed. Add2MeshCache appends to two parallel queues. Render sets up unit 0
 * alone or with the lightmap on unit 1, and loads each queued model-view matrix before its submesh
 * draws. It empties the queues even when it draws nothing. Every GL setting goes through the
 * static state-cache calls, which skip repeats only while the cache tracks the passes.
 */
#include "render/gl/GLStandardMaterial.h"
#include "render/gl/GLDefaultTextureMatrix.h"
#include "render/gl/GLRenderManager.h"
#include "render/gl/GLStateCache.h"
#include "render/gl/GLTexture.h"
#include "scene/ISubmesh.h"
#include <GLES/gl.h>
#include <cstdio>

namespace Mox {

namespace {

constexpr uint8_t kUnit0Bit = 1;
constexpr uint8_t kUnit1Bit = 2;

// The material's matrix works on coordinates the default texture matrix has already mapped
// onto 0..1. Expects matrix mode GL_TEXTURE.
void LoadMaterialTextureMatrix(const SMatrix& matrix)
{
    glLoadIdentity();
    glMultMatrixf(matrix.m);
    glTranslatef(32768.0f / 65535.0f, 32768.0f / 65535.0f, 0.0f);
    glScalef(1.0f / 65535.0f, 1.0f / 65535.0f, 1.0f);
}

// GLTexture is the only texture the engine makes.
void BindTexture(ITexture* texture)
{
    static_cast<GLTexture*>(texture)->Bind(0);
}

} // namespace

GLStandardMaterial::GLStandardMaterial()
{
    SMatrixSetIdentity(textureMatrix.m);
}

GLStandardMaterial::~GLStandardMaterial() = default;

void GLStandardMaterial::Add2MeshCache(ISubmesh* submesh, SMatrix modelView)
{
    // The queues grow together, so entry i of each belongs to one draw; a submesh queued twice is
    // drawn twice.
    submeshQueue.Add(submesh);
    matrixQueue.Add(modelView);
}

unsigned int GLStandardMaterial::GetRequiredPassIds() const
{
    switch (blendKind)
    {
    case 1:
        return kPassBlend;
    case 2:
        return kPassAlphaTest;
    default:
        return kPassDepth;
    }
}

void GLStandardMaterial::SetTextureMatrix(const float* matrix, unsigned int textureUnit)
{
    SMatrixSet(matrix, textureMatrix.m);
    // Example: unit 0 then unit 1 gives bits 1 | 2 = 3; nothing here clears the bits.
    textureMatrixUnits |= uint8_t(textureUnit + 1);
}

void GLStandardMaterial::Render(unsigned int)
{
    if (!baseTexture)
    {
        std::printf("ERROR: material \"%s\" has no texture!\n", name.Data());
        // The queues are emptied anyway, so this frame's entries do not carry into the next.
        EmptyQueues();
        return;
    }

    // Loaded on unit 0, taking it as active; every path of this method ends with unit 0 active
    // again.
    if (textureMatrixUnits & kUnit0Bit)
    {
        GLStateCache::MatrixMode(stateCache, GL_TEXTURE);
        LoadMaterialTextureMatrix(textureMatrix);
        GLStateCache::MatrixMode(stateCache, GL_MODELVIEW);
    }
    if (lightmapTexture)
    {
        SetUpLightmap();
    }
    else
    {
        // Unit 1 goes off so that a lightmap enabled by an earlier material does not multiply this
        // one.
        GLStateCache::ActiveTexture(stateCache, GL_TEXTURE1);
        GLStateCache::DisableTexture2D(stateCache);
        GLStateCache::ActiveTexture(stateCache, GL_TEXTURE0);
        BindTexture(baseTexture);
        // A lightmapped material drawn before this one leaves unit 0 combining; replace
        // again so the look does not depend on the drawing order.
        GLStateCache::TexEnvi(stateCache, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    }

    for (uint32_t index = 0; index < submeshQueue.length; ++index)
    {
        // Loaded into the model-view matrix, the mode each step above returns to.
        glLoadMatrixf(matrixQueue.data[index].m);
        submeshQueue.data[index]->Render();
    }
    EmptyQueues();

    // Puts the default mapping back on each unit whose matrix was changed, so the next material
    // drawn starts from it.
    if (textureMatrixUnits & (kUnit0Bit | kUnit1Bit))
    {
        GLStateCache::MatrixMode(stateCache, GL_TEXTURE);
        if (textureMatrixUnits & kUnit0Bit)
            GLLoadDefaultTextureMatrix();
        if (textureMatrixUnits & kUnit1Bit)
        {
            GLStateCache::ActiveTexture(stateCache, GL_TEXTURE1);
            GLLoadDefaultTextureMatrix();
            GLStateCache::ActiveTexture(stateCache, GL_TEXTURE0);
        }
        GLStateCache::MatrixMode(stateCache, GL_MODELVIEW);
    }
}

void GLStandardMaterial::SetUpLightmap()
{
    // Unit 0 passes the base texture on; unit 1 multiplies it by the lightmap.
    GLStateCache::ActiveTexture(stateCache, GL_TEXTURE0);
    BindTexture(baseTexture);
    GLStateCache::TexEnvi(stateCache, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    GLStateCache::TexEnvi(stateCache, GL_COMBINE_RGB, GL_REPLACE);
    GLStateCache::TexEnvi(stateCache, GL_SRC0_RGB, GL_TEXTURE);

    GLStateCache::ActiveTexture(stateCache, GL_TEXTURE1);
    GLStateCache::EnableTexture2D(stateCache);
    // Loaded only when unit 1 was named, and while unit 1 is active, so it transforms the
    // lightmap's coordinates.
    if (textureMatrixUnits & kUnit1Bit)
    {
        GLStateCache::MatrixMode(stateCache, GL_TEXTURE);
        LoadMaterialTextureMatrix(textureMatrix);
        GLStateCache::MatrixMode(stateCache, GL_MODELVIEW);
    }
    BindTexture(lightmapTexture);
    GLStateCache::TexEnvi(stateCache, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    GLStateCache::TexEnvi(stateCache, GL_COMBINE_RGB, GL_MODULATE);
    // GL_PREVIOUS is unit 0's output, the base texel, so the RGB result is base colour times
    // lightmap colour.
    GLStateCache::TexEnvi(stateCache, GL_SRC0_RGB, GL_PREVIOUS);
    GLStateCache::TexEnvi(stateCache, GL_SRC1_RGB, GL_TEXTURE);
    GLStateCache::TexEnvi(stateCache, GL_OPERAND0_RGB, GL_SRC_COLOR);
    GLStateCache::TexEnvi(stateCache, GL_OPERAND1_RGB, GL_SRC_COLOR);
    // Unit 0 is active again for Render's draw loop and the next material.
    GLStateCache::ActiveTexture(stateCache, GL_TEXTURE0);
}

void GLStandardMaterial::EmptyQueues()
{
    submeshQueue.length = 0;
    matrixQueue.length = 0;
}

} // namespace Mox
