#include "app/GLFixedState.h"
#include "render/gl/GLDefaultTextureMatrix.h"
#include <GLES/gl.h>

namespace Mox {

void SetFixedGLState()
{
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glShadeModel(GL_FLAT);
    glFogx(GL_FOG_MODE, GL_LINEAR);

    // Both units get the default texture matrix; unit 0 stays active and
    // the matrix mode stays GL_TEXTURE (each frame selects GL_MODELVIEW).
    glMatrixMode(GL_TEXTURE);
    glActiveTexture(GL_TEXTURE1);
    GLLoadDefaultTextureMatrix();
    glActiveTexture(GL_TEXTURE0);
    GLLoadDefaultTextureMatrix();

    glClearColor(0, 0, 0, 1);
}

void ClearForFrame()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

} // namespace Mox
