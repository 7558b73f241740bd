/*
 * Draws the GUI cache over the frame with one textured, vertex-coloured triangle draw per batch.
 * The batch array holds word pairs of page index and first vertex. A batch runs up to the next
 * batch's first vertex, or to the end of the vertex array. Each batch binds its page's texture
 * once its page index and vertex range are checked.
 */
#include "render/gl/GLGuiOverlay.h"
#include "gui/GuiCache.h"
#include "render/IRenderManager.h"
#include "render/gl/GLDefaultTextureMatrix.h"
#include "render/gl/GLTexture.h"

#include <GLES/gl.h>

#include <cstddef>

namespace Mox {

namespace {

// The overlay's projection: screen pixels of the orientation (origin top-left, y down)
// onto the portrait framebuffer, turned so that the orientation stands upright.
void LoadOverlayProjection(int orientation, float width, float height)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    switch (orientation)
    {
    case kOrientationPortrait:
        glOrthof(0, width, height, 0, -1, 1);
        break;
    // A landscape screen is the framebuffer given a quarter turn, so width and height swap in the
    // ortho.
    case kOrientationLandscape:
        glRotatef(90, 0, 0, 1);
        glOrthof(0, height, width, 0, -1, 1);
        break;
    case kOrientationPortraitUpsideDown:
        glRotatef(180, 0, 0, 1);
        glOrthof(0, width, height, 0, -1, 1);
        break;
    case kOrientationLandscapeOther:
        glRotatef(270, 0, 0, 1);
        glOrthof(0, height, width, 0, -1, 1);
        break;
    default:
        break;
    }
}

} // namespace

void GLDrawGuiOverlay(const GuiCache& cache, int orientation, float width, float height)
{
    const GuiBatchArray& batches = cache.batches;
    const GuiVertexArray& vertices = cache.vertices;
    if (batches.length == 0)
        return;

    // The overlay textures through unit 0 only, so unit 1, which a lightmap may leave on, is
    // turned off.
    glActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE1);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glClientActiveTexture(GL_TEXTURE0);
    glDisable(GL_DEPTH_TEST);

    LoadOverlayProjection(orientation, width, height);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // GUI texture coordinates are shorts scaled by 1/32767, so 32767 reaches 1.
    glScalef(1.0f / 32767.0f, 1.0f / 32767.0f, 1.0f / 32767.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Modulate multiplies each texel by the vertex colour, tinting the GUI.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    const auto* base = reinterpret_cast<const unsigned char*>(vertices.data);
    // One interleaved buffer feeds all three arrays, each read at its field's offset with stride
    // sizeof(SGuiVtx).
    glVertexPointer(2, GL_FLOAT, sizeof(SGuiVtx), base + offsetof(SGuiVtx, x));
    glTexCoordPointer(2, GL_SHORT, sizeof(SGuiVtx), base + offsetof(SGuiVtx, u));
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(SGuiVtx), base + offsetof(SGuiVtx, color));
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);

    // Stepping by pairs, the test word + 1 < length drops a trailing odd word.
    for (uint32_t word = 0; word + 1 < batches.length; word += 2)
    {
        const uint32_t page = batches.data[word];
        const uint32_t first = batches.data[word + 1];
        // Example: batches {0, 0, 1, 30} with 50 vertices draw vertices 0..30 from page 0 and
        // 30..50 from page 1.
        const uint32_t end = word + 3 < batches.length ? batches.data[word + 3] : vertices.length;
        // A page that was never made (nothing could be packed) draws nothing.
        if (page >= cache.pages.length || end <= first || end > vertices.length)
            continue;
        static_cast<GLTexture*>(cache.pages.data[page])->Bind(0);
        glDrawArrays(GL_TRIANGLES, GLint(first), GLsizei(end - first));
    }

    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glDisableClientState(GL_COLOR_ARRAY);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_TEXTURE);
    GLLoadDefaultTextureMatrix();
    glMatrixMode(GL_MODELVIEW);
}

} // namespace Mox
