#pragma once
#include "scene/IMaterial.h"
#include "scene/ISubmesh.h"
#include <GLES/gl.h>
#include <utility>
#include <vector>

namespace Mox::TestSupport {

// A material of one flat colour that asks for the given passes and records
// what it was asked to do, in the order asked.
class FlatColorMaterial : public IMaterial
{
public:
    FlatColorMaterial(const char* materialName, unsigned int passIds, const GLfloat (&rgba)[4])
        : passIds_(passIds), rgba_{rgba[0], rgba[1], rgba[2], rgba[3]}
    {
        name.Set(materialName);
    }

    void Render(unsigned int passId) override
    {
        renderPassIds.push_back(passId);
        // Untextured: the colour alone decides the pixels.
        glDisable(GL_TEXTURE_2D);
        glColor4f(rgba_[0], rgba_[1], rgba_[2], rgba_[3]);
        for (auto& [submesh, modelView] : queue)
        {
            glLoadMatrixf(modelView.m);
            submesh->Render();
        }
        glColor4f(1, 1, 1, 1);
        glEnable(GL_TEXTURE_2D);
        drawnCount += queue.size();
        queue.clear();
    }

    void Add2MeshCache(ISubmesh* submesh, SMatrix modelView) override
    {
        queue.emplace_back(submesh, modelView);
    }

    unsigned int GetRequiredPassIds() const override { return passIds_; }

    std::vector<std::pair<ISubmesh*, SMatrix>> queue;
    std::vector<unsigned int> renderPassIds;
    size_t drawnCount = 0;

private:
    unsigned int passIds_;
    GLfloat rgba_[4];
};

} // namespace Mox::TestSupport
