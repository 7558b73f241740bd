#pragma once
#include <GLES/gl.h>
#include <GLES/glext.h>

namespace Mox {

// A GL function by name, or null: eglGetProcAddress has this shape.
using GLProcedure = void (*)();
using GLProcedureLookup = GLProcedure (*)(const char* name);

// A framebuffer object with a colour attachment and a 16-bit depth renderbuffer, the
// off-screen target the hosts hand to the engine. Its GL names belong to the context that
// was current when it was made; the owner makes that context current and calls Delete
// before destroying it, which is why the destructor frees nothing.
class OesFramebuffer
{
public:
    // False, with missingName set to the first function the driver lacks, when any is
    // missing. The context must be current and offer GL_OES_framebuffer_object.
    bool LoadFunctions(GLProcedureLookup lookup, const char*& missingName);

    // Makes and binds the framebuffer, with a colour renderbuffer of colorFormat and the
    // depth renderbuffer, both width x height. False after "failed to make complete
    // framebuffer object %x" when the driver refuses the result.
    bool CreateWithColorRenderbuffer(GLenum colorFormat, GLsizei width, GLsizei height);
    // The same, drawing colour into texture, which stays the caller's; the depth
    // renderbuffer is width x height, the texture's size.
    bool CreateWithColorTexture(GLuint texture, GLsizei width, GLsizei height);

    void Bind() const;
    // Frees the names made; harmless when none were. Their context must be current.
    void Delete();

private:
    // The framebuffer-object entry points: libGLESv1_CM does not export the OES extension
    // functions, so they are looked up once a context is current.
    struct Functions
    {
        PFNGLGENFRAMEBUFFERSOESPROC genFramebuffers;
        PFNGLBINDFRAMEBUFFEROESPROC bindFramebuffer;
        PFNGLGENRENDERBUFFERSOESPROC genRenderbuffers;
        PFNGLBINDRENDERBUFFEROESPROC bindRenderbuffer;
        PFNGLRENDERBUFFERSTORAGEOESPROC renderbufferStorage;
        PFNGLFRAMEBUFFERRENDERBUFFEROESPROC framebufferRenderbuffer;
        PFNGLFRAMEBUFFERTEXTURE2DOESPROC framebufferTexture2D;
        PFNGLCHECKFRAMEBUFFERSTATUSOESPROC checkFramebufferStatus;
        PFNGLDELETEFRAMEBUFFERSOESPROC deleteFramebuffers;
        PFNGLDELETERENDERBUFFERSOESPROC deleteRenderbuffers;
    };

    void Generate();
    GLuint AttachRenderbuffer(GLenum attachment, GLenum format, GLsizei width, GLsizei height);
    bool AttachDepthAndCheck(GLsizei width, GLsizei height);

    Functions oes_ = {};
    GLuint framebuffer_ = 0;
    GLuint colorRenderbuffer_ = 0;
    GLuint depthRenderbuffer_ = 0;
};

} // namespace Mox
