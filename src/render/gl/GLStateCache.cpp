#include "render/gl/GLStateCache.h"

#include <cstring>

namespace Mox {

namespace {

// GL ES 1.1 promises two texture units; the engine uses no more.
constexpr unsigned kUnits = 2;
// The texture environment settings the materials make.
constexpr GLenum kEnvNames[] = {GL_TEXTURE_ENV_MODE, GL_COMBINE_RGB,  GL_SRC0_RGB,
                                GL_SRC1_RGB,         GL_OPERAND0_RGB, GL_OPERAND1_RGB};
constexpr unsigned kEnvCount = sizeof(kEnvNames) / sizeof(kEnvNames[0]);
// No GL enum or name has this value, so a shadow holding it never matches a call.
constexpr int64_t kUnknown = -1;

struct ArrayPointer
{
    int64_t size = kUnknown;
    int64_t type = kUnknown;
    int64_t stride = kUnknown;
    const void* pointer = nullptr;

    bool Matches(GLint newSize, GLenum newType, GLsizei newStride, const void* newPointer) const
    {
        return size == newSize && type == int64_t(newType) && stride == newStride &&
               pointer == newPointer;
    }
    void Set(GLint newSize, GLenum newType, GLsizei newStride, const void* newPointer)
    {
        size = newSize;
        type = int64_t(newType);
        stride = newStride;
        pointer = newPointer;
    }
};

struct UnitState
{
    int64_t boundTexture = kUnknown;
    int64_t textureEnabled = kUnknown; // 0 or 1
    int64_t env[kEnvCount] = {kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown};
    int64_t coordinatesEnabled = kUnknown; // client state of the unit
    ArrayPointer coordinates;
};

struct Shadow
{
    bool tracking = false;
    int64_t matrixMode = kUnknown;
    int64_t activeUnit = kUnknown;       // 0-based
    int64_t clientActiveUnit = kUnknown; // 0-based
    int64_t vertexEnabled = kUnknown;
    int64_t normalEnabled = kUnknown;
    int64_t colourEnabled = kUnknown;
    ArrayPointer vertices;
    ArrayPointer normals;
    ArrayPointer colours;
    UnitState units[kUnits];
};

Shadow shadow;

// The shadow of a setting when tracking, else null: the call then always goes to GL.
template <typename T> T* Tracked(T& value)
{
    return shadow.tracking ? &value : nullptr;
}

// The unit state of the (client) active unit, when it is known and tracked.
UnitState* UnitOf(int64_t unit)
{
    if (!shadow.tracking || unit < 0 || unit >= int64_t(kUnits))
        return nullptr;
    return &shadow.units[unit];
}

// True when the call setting `value` to `wanted` can be left out; records the new value.
bool Unchanged(int64_t* value, int64_t wanted)
{
    if (!value)
        return false;
    if (*value == wanted)
        return true;
    *value = wanted;
    return false;
}

int64_t* EnabledShadowOf(GLenum array)
{
    switch (array)
    {
    case GL_VERTEX_ARRAY:
        return Tracked(shadow.vertexEnabled);
    case GL_NORMAL_ARRAY:
        return Tracked(shadow.normalEnabled);
    case GL_COLOR_ARRAY:
        return Tracked(shadow.colourEnabled);
    case GL_TEXTURE_COORD_ARRAY:
        if (UnitState* unit = UnitOf(shadow.clientActiveUnit))
            return &unit->coordinatesEnabled;
        return nullptr;
    default:
        return nullptr;
    }
}

bool PointerUnchanged(ArrayPointer* pointer, GLint size, GLenum type, GLsizei stride,
                      const void* data)
{
    if (!pointer)
        return false;
    if (pointer->Matches(size, type, stride, data))
        return true;
    pointer->Set(size, type, stride, data);
    return false;
}

} // namespace

void GLStateCache::BeginPasses()
{
    shadow = Shadow();
    shadow.tracking = true;
}

void GLStateCache::EndPasses()
{
    shadow = Shadow();
}

void GLStateCache::Forget()
{
    const bool tracking = shadow.tracking;
    shadow = Shadow();
    shadow.tracking = tracking;
}

void GLStateCache::MatrixMode(GLenum mode)
{
    if (!Unchanged(Tracked(shadow.matrixMode), int64_t(mode)))
        glMatrixMode(mode);
}

void GLStateCache::ActiveTexture(GLenum unit)
{
    if (!Unchanged(Tracked(shadow.activeUnit), int64_t(unit) - GL_TEXTURE0))
        glActiveTexture(unit);
}

void GLStateCache::ClientActiveTexture(GLenum unit)
{
    if (!Unchanged(Tracked(shadow.clientActiveUnit), int64_t(unit) - GL_TEXTURE0))
        glClientActiveTexture(unit);
}

void GLStateCache::EnableClientState(GLenum array)
{
    if (!Unchanged(EnabledShadowOf(array), 1))
        glEnableClientState(array);
}

void GLStateCache::DisableClientState(GLenum array)
{
    if (!Unchanged(EnabledShadowOf(array), 0))
        glDisableClientState(array);
}

void GLStateCache::VertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    if (!PointerUnchanged(Tracked(shadow.vertices), size, type, stride, pointer))
        glVertexPointer(size, type, stride, pointer);
}

void GLStateCache::NormalPointer(GLenum type, GLsizei stride, const void* pointer)
{
    if (!PointerUnchanged(Tracked(shadow.normals), 3, type, stride, pointer))
        glNormalPointer(type, stride, pointer);
}

void GLStateCache::ColorPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    if (!PointerUnchanged(Tracked(shadow.colours), size, type, stride, pointer))
        glColorPointer(size, type, stride, pointer);
}

void GLStateCache::TexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    UnitState* unit = UnitOf(shadow.clientActiveUnit);
    if (!PointerUnchanged(unit ? &unit->coordinates : nullptr, size, type, stride, pointer))
        glTexCoordPointer(size, type, stride, pointer);
}

void GLStateCache::BindTexture2D(GLuint texture)
{
    UnitState* unit = UnitOf(shadow.activeUnit);
    if (!Unchanged(unit ? &unit->boundTexture : nullptr, int64_t(texture)))
        glBindTexture(GL_TEXTURE_2D, texture);
}

void GLStateCache::EnableTexture2D()
{
    UnitState* unit = UnitOf(shadow.activeUnit);
    if (!Unchanged(unit ? &unit->textureEnabled : nullptr, 1))
        glEnable(GL_TEXTURE_2D);
}

void GLStateCache::DisableTexture2D()
{
    UnitState* unit = UnitOf(shadow.activeUnit);
    if (!Unchanged(unit ? &unit->textureEnabled : nullptr, 0))
        glDisable(GL_TEXTURE_2D);
}

void GLStateCache::TexEnvi(GLenum name, GLint value)
{
    UnitState* unit = UnitOf(shadow.activeUnit);
    int64_t* setting = nullptr;
    for (unsigned index = 0; unit && index < kEnvCount; ++index)
    {
        if (kEnvNames[index] == name)
            setting = &unit->env[index];
    }
    if (!Unchanged(setting, value))
        glTexEnvi(GL_TEXTURE_ENV, name, value);
}

} // namespace Mox
