/*
 * Builds a GL_OES_framebuffer_object target through entry points looked up at run time:
 * LoadFunctions must fill them first, since every later call goes through them. Each create
 * generates and binds the framebuffer, attaches a colour renderbuffer or the caller's texture,
 * then a 16-bit depth renderbuffer, and checks completeness. The GL names it makes are kept so
 * Delete can free them and reset them to zero.
 */
#include "app/OesFramebuffer.h"

#include <cstdio>

namespace Mox {

namespace {

template <typename Function>
bool LoadFunction(GLProcedureLookup lookup, Function& out, const char* name,
                  const char*& missingName)
{
    // The lookup returns a generic procedure pointer, cast here to the typed entry point; null
    // marks a driver without it.
    out = reinterpret_cast<Function>(lookup(name));
    if (out == nullptr)
        missingName = name;
    return out != nullptr;
}

} // namespace

bool OesFramebuffer::LoadFunctions(GLProcedureLookup lookup, const char*& missingName)
{
    // The && chain stops at the first missing function, so missingName names that one, later
    // entries stay null, and earlier ones stay set.
    return LoadFunction(lookup, oes_.genFramebuffers, "glGenFramebuffersOES", missingName) &&
           LoadFunction(lookup, oes_.bindFramebuffer, "glBindFramebufferOES", missingName) &&
           LoadFunction(lookup, oes_.genRenderbuffers, "glGenRenderbuffersOES", missingName) &&
           LoadFunction(lookup, oes_.bindRenderbuffer, "glBindRenderbufferOES", missingName) &&
           LoadFunction(lookup, oes_.renderbufferStorage, "glRenderbufferStorageOES",
                        missingName) &&
           LoadFunction(lookup, oes_.framebufferRenderbuffer, "glFramebufferRenderbufferOES",
                        missingName) &&
           LoadFunction(lookup, oes_.framebufferTexture2D, "glFramebufferTexture2DOES",
                        missingName) &&
           LoadFunction(lookup, oes_.checkFramebufferStatus, "glCheckFramebufferStatusOES",
                        missingName) &&
           LoadFunction(lookup, oes_.deleteFramebuffers, "glDeleteFramebuffersOES", missingName) &&
           LoadFunction(lookup, oes_.deleteRenderbuffers, "glDeleteRenderbuffersOES", missingName);
}

bool OesFramebuffer::CreateWithColorRenderbuffer(GLenum colorFormat, GLsizei width, GLsizei height)
{
    // Generate binds the new framebuffer first, because both attachments go to whichever
    // framebuffer is bound.
    Generate();
    colorRenderbuffer_ = AttachRenderbuffer(GL_COLOR_ATTACHMENT0_OES, colorFormat, width, height);
    return AttachDepthAndCheck(width, height);
}

bool OesFramebuffer::CreateWithColorTexture(GLuint texture, GLsizei width, GLsizei height)
{
    Generate();
    // Level 0 of the texture becomes the colour attachment; its name is not stored, so Delete
    // leaves the texture alone.
    oes_.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, texture,
                              0);
    return AttachDepthAndCheck(width, height);
}

void OesFramebuffer::Bind() const
{
    oes_.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer_);
}

void OesFramebuffer::Delete()
{
    // Zero means never made, so each name is freed only when it exists; the resets let a later
    // create start afresh and a second Delete do nothing.
    if (framebuffer_ != 0)
        oes_.deleteFramebuffers(1, &framebuffer_);
    if (colorRenderbuffer_ != 0)
        oes_.deleteRenderbuffers(1, &colorRenderbuffer_);
    if (depthRenderbuffer_ != 0)
        oes_.deleteRenderbuffers(1, &depthRenderbuffer_);
    framebuffer_ = 0;
    colorRenderbuffer_ = 0;
    depthRenderbuffer_ = 0;
}

void OesFramebuffer::Generate()
{
    oes_.genFramebuffers(1, &framebuffer_);
    oes_.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer_);
}

GLuint OesFramebuffer::AttachRenderbuffer(GLenum attachment, GLenum format, GLsizei width,
                                          GLsizei height)
{
    GLuint renderbuffer = 0;
    oes_.genRenderbuffers(1, &renderbuffer);
    // The renderbuffer is left bound when this returns; its name goes back to the caller, which
    // stores it for Delete.
    oes_.bindRenderbuffer(GL_RENDERBUFFER_OES, renderbuffer);
    oes_.renderbufferStorage(GL_RENDERBUFFER_OES, format, width, height);
    oes_.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, attachment, GL_RENDERBUFFER_OES, renderbuffer);
    return renderbuffer;
}

bool OesFramebuffer::AttachDepthAndCheck(GLsizei width, GLsizei height)
{
    depthRenderbuffer_ =
        AttachRenderbuffer(GL_DEPTH_ATTACHMENT_OES, GL_DEPTH_COMPONENT16_OES, width, height);
    // A size the driver refuses (zero, or over its limit) leaves the renderbuffers without
    // storage, which shows up here as an incomplete attachment.
    const GLenum status = oes_.checkFramebufferStatus(GL_FRAMEBUFFER_OES);
    if (status != GL_FRAMEBUFFER_COMPLETE_OES)
    {
        std::fprintf(stderr, "failed to make complete framebuffer object %x\n", unsigned(status));
        // The names made so far stay stored, so a failed create is still undone by Delete.
        return false;
    }
    return true;
}

} // namespace Mox
