#pragma once

namespace Mox {

// Loads the texture matrix that maps signed 16-bit texture coordinates
// (-32768..32767) onto 0..1, into the active texture unit. Expects matrix
// mode GL_TEXTURE. The GUI drawing and the standard material restore it
// after they change it.
void GLLoadDefaultTextureMatrix();

} // namespace Mox
