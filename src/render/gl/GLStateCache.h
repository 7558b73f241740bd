#pragma once
#include <GLES/gl.h>

#include <cstdint>

namespace Mox {

// The GL state the render passes set draw after draw — client arrays and their pointers,
// the active texture units, texture bindings and enables, texture environments and the
// matrix mode — shadowed so that a call that cannot change anything is not made. Mesa
// validates state on every such call, which costs a frame of many small meshes more than
// the engine's own code does.
//
// The shadow is trusted only while a frame's passes draw (between BeginPasses and
// EndPasses), when every call on this state in render/gl goes through here; it starts
// unknown, so the first call of each kind is always made. Elsewhere (uploads, the GUI
// overlay, the hosts, tests) every call goes to GL unchanged. The render manager owns one
// and hands it to the textures, submeshes and materials it makes. Main thread only.
class GLStateCache
{
public:
    // Forgets everything and starts shadowing.
    void BeginPasses();
    // Stops shadowing: from here on every call goes to GL.
    void EndPasses();
    // Forgets everything, for code that sets this state behind the shadow's back (texture
    // creation binds, a deletion unbinds); shadowing goes on if it was on.
    void Forget();

    // The calls, each made through `cache`; an object made without a render manager (by hand,
    // in tests) has no cache, and its calls go straight to GL.
    static void MatrixMode(GLStateCache* cache, GLenum mode);
    static void ActiveTexture(GLStateCache* cache, GLenum unit);
    static void ClientActiveTexture(GLStateCache* cache, GLenum unit);
    // GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, or GL_TEXTURE_COORD_ARRAY of the
    // client active unit.
    static void EnableClientState(GLStateCache* cache, GLenum array);
    static void DisableClientState(GLStateCache* cache, GLenum array);
    static void VertexPointer(GLStateCache* cache, GLint size, GLenum type, GLsizei stride,
                              const void* pointer);
    static void NormalPointer(GLStateCache* cache, GLenum type, GLsizei stride,
                              const void* pointer);
    static void ColorPointer(GLStateCache* cache, GLint size, GLenum type, GLsizei stride,
                             const void* pointer);
    // The coordinates of the client active unit.
    static void TexCoordPointer(GLStateCache* cache, GLint size, GLenum type, GLsizei stride,
                                const void* pointer);
    // GL_TEXTURE_2D of the active unit.
    static void BindTexture2D(GLStateCache* cache, GLuint texture);
    static void EnableTexture2D(GLStateCache* cache);
    static void DisableTexture2D(GLStateCache* cache);
    // GL_TEXTURE_ENV of the active unit.
    static void TexEnvi(GLStateCache* cache, GLenum name, GLint value);

private:
    // GL ES 1.1 promises two texture units; the engine uses no more.
    static constexpr unsigned kUnits = 2;
    // The texture environment settings the materials make (their names in the .cpp).
    static constexpr unsigned kEnvCount = 6;
    // No GL enum or name has this value, so a shadow holding it never matches a call.
    static constexpr int64_t kUnknown = -1;

    struct ArrayPointer
    {
        int64_t size = kUnknown;
        int64_t type = kUnknown;
        int64_t stride = kUnknown;
        const void* pointer = nullptr;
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

    // The shadow of `cache` (or one setting of it) while it shadows, else null: the call then
    // always goes to GL.
    static Shadow* Tracked(GLStateCache* cache);
    template <typename T> static T* Tracked(GLStateCache* cache, T Shadow::*setting);
    // The state of the (client) active unit of a tracked shadow, when that unit is known.
    static UnitState* UnitOf(Shadow* shadow, int64_t Shadow::*unit);
    static int64_t* EnabledShadowOf(Shadow* shadow, GLenum array);
    static bool PointerUnchanged(ArrayPointer* pointer, GLint size, GLenum type, GLsizei stride,
                                 const void* data);

    bool tracking_ = false;
    Shadow shadow_;
};

} // namespace Mox
