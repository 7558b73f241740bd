#pragma once
#include "scene/Camera.h"
#include "scene/Geometry.h"
#include "scene/Group.h"
#include "scene/Mesh.h"
#include "support/FlatColorMaterial.h"
#include "support/FlatQuadSubmesh.h"
#include <memory>
#include <vector>

namespace Mox::TestSupport {

// A root with a camera at the origin looking down -z (a quarter turn of
// field of view, near 1, far 100), and flat quads facing it. Owns every
// node, mesh and material, as the scene loader does for a loaded scene.
struct TestScene
{
    TestScene()
    {
        root.name.Set("root");
        camera.name.Set("camera");
        root.AddChild(&camera);
        camera.SetProjection(1.5707964f, 1.0f, 100.0f);
    }

    FlatColorMaterial* AddMaterial(const char* name, unsigned int passIds, const GLfloat (&rgba)[4])
    {
        materials.push_back(std::make_unique<FlatColorMaterial>(name, passIds, rgba));
        return materials.back().get();
    }

    // A quad over x0..x1, y0..y1 at depth z (negative is in front of the camera).
    Geometry* AddQuad(IMaterial* material, float x0, float y0, float x1, float y1, float z)
    {
        auto mesh = std::make_unique<Mesh>();
        auto* submesh = new FlatQuadSubmesh(x0, y0, x1, y1);
        submesh->SetMaterial(material);
        mesh->AddSubmesh(submesh);
        const float halfWidth = (x1 - x0) / 2;
        const float halfHeight = (y1 - y0) / 2;
        mesh->boundingSphere =
            SSphere(x0 + halfWidth, y0 + halfHeight, 0,
                    halfWidth > halfHeight ? halfWidth * 1.5f : halfHeight * 1.5f);
        auto node = std::make_unique<Geometry>();
        node->mesh = mesh.get();
        node->GetLocal()[14] = z;
        root.AddChild(node.get());
        meshes.push_back(std::move(mesh));
        geometries.push_back(std::move(node));
        return geometries.back().get();
    }

    Group root;
    Camera camera;
    std::vector<std::unique_ptr<FlatColorMaterial>> materials;
    std::vector<std::unique_ptr<Mesh>> meshes;
    std::vector<std::unique_ptr<Geometry>> geometries;
};

} // namespace Mox::TestSupport
