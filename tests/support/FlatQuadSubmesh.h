#pragma once
#include "scene/ISubmesh.h"
#include <GLES/gl.h>

namespace Mox::TestSupport {

// A flat rectangle at height z in its node's space, facing +z (counter-
// clockwise seen from above), drawn as one triangle strip.
class FlatQuadSubmesh : public ISubmesh
{
public:
    FlatQuadSubmesh(float x0, float y0, float x1, float y1, float z = 0)
        : corners_{x0, y0, z, x1, y0, z, x0, y1, z, x1, y1, z}
    {}

    void Render() override
    {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, corners_);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableClientState(GL_VERTEX_ARRAY);
        ++renderCount;
    }

    unsigned int GetTriangleCount() const override { return 2; }

    int renderCount = 0;

private:
    float corners_[12];
};

} // namespace Mox::TestSupport
