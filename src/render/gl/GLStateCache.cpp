/*
 * Shadows the GL state that the passes set, so a call that would set a value the shadow already
 * holds is left out. Every static setter takes a cache that may be null. Tracked hands out the
 * shadow only between BeginPasses and EndPasses; at any other time each call goes straight to GL.
 * Per-unit settings are found through the recorded active or client-active unit index. If a
 * tracked setting is changed directly through GL while tracking is on, its shadow goes stale, and
 * the cache may then skip a needed call.
 */
#include "render/gl/GLStateCache.h"

namespace Mox {

namespace {

// The texture environment settings the materials make.
constexpr GLenum kEnvNames[] = {GL_TEXTURE_ENV_MODE, GL_COMBINE_RGB,  GL_SRC0_RGB,
                                GL_SRC1_RGB,         GL_OPERAND0_RGB, GL_OPERAND1_RGB};
constexpr unsigned kEnvNameCount = sizeof(kEnvNames) / sizeof(kEnvNames[0]);

// True when the call setting `value` to `wanted` can be left out; records the new value.
bool Unchanged(int64_t* value, int64_t wanted)
{
    // Null means the setting is untracked, so the caller always issues the GL call.
    if (!value)
        return false;
    // The new value is recorded before GL is called; the caller makes that call whenever this
    // returns false.
    if (*value == wanted)
        return true;
    *value = wanted;
    return false;
}

} // namespace

GLStateCache::Shadow* GLStateCache::Tracked(GLStateCache* cache)
{
    // A null cache, or tracking off, gives null, which turns every setter into a plain GL call.
    return cache && cache->tracking_ ? &cache->shadow_ : nullptr;
}

template <typename T> T* GLStateCache::Tracked(GLStateCache* cache, T Shadow::*setting)
{
    Shadow* shadow = Tracked(cache);
    return shadow ? &(shadow->*setting) : nullptr;
}

GLStateCache::UnitState* GLStateCache::UnitOf(Shadow* shadow, int64_t Shadow::*unit)
{
    // The unit index comes from the active-unit shadows; an index below 0, or at or past kUnits,
    // gives null, so that unit's settings go uncached.
    if (!shadow || shadow->*unit < 0 || shadow->*unit >= int64_t(kUnits))
        return nullptr;
    return &shadow->units[shadow->*unit];
}

int64_t* GLStateCache::EnabledShadowOf(Shadow* shadow, GLenum array)
{
    if (!shadow)
        return nullptr;
    switch (array)
    {
    case GL_VERTEX_ARRAY:
        return &shadow->vertexEnabled;
    case GL_NORMAL_ARRAY:
        return &shadow->normalEnabled;
    case GL_COLOR_ARRAY:
        return &shadow->colourEnabled;
    case GL_TEXTURE_COORD_ARRAY:
        // Coordinate arrays belong to a unit, chosen by the client-active unit rather than the
        // active one.
        if (UnitState* unit = UnitOf(shadow, &Shadow::clientActiveUnit))
            return &unit->coordinatesEnabled;
        return nullptr;
    default:
        return nullptr;
    }
}

bool GLStateCache::PointerUnchanged(ArrayPointer* pointer, GLint size, GLenum type, GLsizei stride,
                                    const void* data)
{
    if (!pointer)
        return false;
    // All four fields must match; any difference records the whole new pointer and reissues the
    // call.
    if (pointer->size == size && pointer->type == int64_t(type) && pointer->stride == stride &&
        pointer->pointer == data)
        return true;
    *pointer = {size, int64_t(type), stride, data};
    return false;
}

void GLStateCache::BeginPasses()
{
    // Every pass sequence starts from a freshly constructed shadow, since the state left by the
    // previous frame and the GUI is not recorded.
    shadow_ = Shadow();
    tracking_ = true;
}

void GLStateCache::EndPasses()
{
    shadow_ = Shadow();
    tracking_ = false;
}

void GLStateCache::Forget()
{
    shadow_ = Shadow();
}

void GLStateCache::MatrixMode(GLStateCache* cache, GLenum mode)
{
    if (!Unchanged(Tracked(cache, &Shadow::matrixMode), int64_t(mode)))
        glMatrixMode(mode);
}

void GLStateCache::ActiveTexture(GLStateCache* cache, GLenum unit)
{
    // Stored as an index from 0, so GL_TEXTURE1 is recorded as 1; UnitOf then uses that index to
    // pick the unit's shadow.
    if (!Unchanged(Tracked(cache, &Shadow::activeUnit), int64_t(unit) - GL_TEXTURE0))
        glActiveTexture(unit);
}

void GLStateCache::ClientActiveTexture(GLStateCache* cache, GLenum unit)
{
    if (!Unchanged(Tracked(cache, &Shadow::clientActiveUnit), int64_t(unit) - GL_TEXTURE0))
        glClientActiveTexture(unit);
}

void GLStateCache::EnableClientState(GLStateCache* cache, GLenum array)
{
    // An array name without a shadow gets null from EnabledShadowOf, so it always reaches GL.
    if (!Unchanged(EnabledShadowOf(Tracked(cache), array), 1))
        glEnableClientState(array);
}

void GLStateCache::DisableClientState(GLStateCache* cache, GLenum array)
{
    if (!Unchanged(EnabledShadowOf(Tracked(cache), array), 0))
        glDisableClientState(array);
}

void GLStateCache::VertexPointer(GLStateCache* cache, GLint size, GLenum type, GLsizei stride,
                                 const void* pointer)
{
    if (!PointerUnchanged(Tracked(cache, &Shadow::vertices), size, type, stride, pointer))
        glVertexPointer(size, type, stride, pointer);
}

void GLStateCache::NormalPointer(GLStateCache* cache, GLenum type, GLsizei stride,
                                 const void* pointer)
{
    if (!PointerUnchanged(Tracked(cache, &Shadow::normals), 3, type, stride, pointer))
        glNormalPointer(type, stride, pointer);
}

void GLStateCache::ColorPointer(GLStateCache* cache, GLint size, GLenum type, GLsizei stride,
                                const void* pointer)
{
    if (!PointerUnchanged(Tracked(cache, &Shadow::colours), size, type, stride, pointer))
        glColorPointer(size, type, stride, pointer);
}

void GLStateCache::TexCoordPointer(GLStateCache* cache, GLint size, GLenum type, GLsizei stride,
                                   const void* pointer)
{
    UnitState* unit = UnitOf(Tracked(cache), &Shadow::clientActiveUnit);
    if (!PointerUnchanged(unit ? &unit->coordinates : nullptr, size, type, stride, pointer))
        glTexCoordPointer(size, type, stride, pointer);
}

void GLStateCache::BindTexture2D(GLStateCache* cache, GLuint texture)
{
    // The binding is cached per unit, under whichever unit ActiveTexture last recorded.
    UnitState* unit = UnitOf(Tracked(cache), &Shadow::activeUnit);
    if (!Unchanged(unit ? &unit->boundTexture : nullptr, int64_t(texture)))
        glBindTexture(GL_TEXTURE_2D, texture);
}

void GLStateCache::EnableTexture2D(GLStateCache* cache)
{
    UnitState* unit = UnitOf(Tracked(cache), &Shadow::activeUnit);
    if (!Unchanged(unit ? &unit->textureEnabled : nullptr, 1))
        glEnable(GL_TEXTURE_2D);
}

void GLStateCache::DisableTexture2D(GLStateCache* cache)
{
    UnitState* unit = UnitOf(Tracked(cache), &Shadow::activeUnit);
    if (!Unchanged(unit ? &unit->textureEnabled : nullptr, 0))
        glDisable(GL_TEXTURE_2D);
}

void GLStateCache::TexEnvi(GLStateCache* cache, GLenum name, GLint value)
{
    // kEnvNames and each unit's env array must stay the same length, since index i of one names
    // slot i of the other.
    static_assert(kEnvNameCount == kEnvCount, "one shadow per texture environment name");
    UnitState* unit = UnitOf(Tracked(cache), &Shadow::activeUnit);
    int64_t* setting = nullptr;
    // Finds the slot for name among the unit's environment shadows; a name not in kEnvNames, or no
    // tracked unit, leaves setting null, and the call always reaches GL.
    for (unsigned index = 0; unit && index < kEnvCount; ++index)
    {
        if (kEnvNames[index] == name)
            setting = &unit->env[index];
    }
    if (!Unchanged(setting, value))
        glTexEnvi(GL_TEXTURE_ENV, name, value);
}

} // namespace Mox
