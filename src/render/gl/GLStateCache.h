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
// overlay, the hosts, tests) every call goes to GL unchanged. Main thread only.
class GLStateCache
{
public:
    // Forgets everything and starts shadowing.
    static void BeginPasses();
    // Stops shadowing: from here on every call goes to GL.
    static void EndPasses();
    // Forgets everything, for code that sets this state behind the shadow's back (texture
    // creation binds, a deletion unbinds); shadowing goes on if it was on.
    static void Forget();

    static void MatrixMode(GLenum mode);
    static void ActiveTexture(GLenum unit);
    static void ClientActiveTexture(GLenum unit);
    // GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, or GL_TEXTURE_COORD_ARRAY of the
    // client active unit.
    static void EnableClientState(GLenum array);
    static void DisableClientState(GLenum array);
    static void VertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
    static void NormalPointer(GLenum type, GLsizei stride, const void* pointer);
    static void ColorPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
    // The coordinates of the client active unit.
    static void TexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
    // GL_TEXTURE_2D of the active unit.
    static void BindTexture2D(GLuint texture);
    static void EnableTexture2D();
    static void DisableTexture2D();
    // GL_TEXTURE_ENV of the active unit.
    static void TexEnvi(GLenum name, GLint value);
};

} // namespace Mox
