/*
 * Maps a coordinate c to (c + 32768) / 65535: -32768 gives 0, and 32767 gives 1.
 */
#include "render/gl/GLDefaultTextureMatrix.h"
#include <GLES/gl.h>

namespace Mox {

void GLLoadDefaultTextureMatrix()
{
    glLoadIdentity();
    glTranslatef(32768.0f / 65535.0f, 32768.0f / 65535.0f, 0.0f);
    glScalef(1.0f / 65535.0f, 1.0f / 65535.0f, 1.0f);
}

} // namespace Mox
