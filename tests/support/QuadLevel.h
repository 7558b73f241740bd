#pragma once
#include "scenefile/Y3DRecordKinds.h"
#include "y3dwrite/Y3DNodeWriter.h"
#include "y3dwrite/Y3DPixels.h"
#include "y3dwrite/Y3DResourceWriter.h"
#include "y3dwrite/Y3DWriter.h"

#include <cstdint>
#include <string>

namespace Mox::TestSupport {

// The scene file "level.y3d" of the smallest game that shows something: the scene "level",
// a camera at the origin looking down -z and, 2 units in front of it, "quad node" with a
// quad half a unit each way in one opaque colour. The texture is named `colour` and its
// material "`colour` material". False with `error` when the texture cannot be made.
inline bool MakeQuadLevel(const std::string& colour, uint32_t rgba, Y3DFileSpec& file,
                          std::string& error)
{
    Y3DTextureSpec texture;
    if (!Y3DSolidTexture(2, 4, 4, false, rgba, texture, error))
        return false;
    const std::string materialName = colour + " material";
    Y3DMaterialSpec material;
    material.SetOpaque();
    material.texture = colour;
    Y3DMeshSpec mesh;
    mesh.submeshes.push_back(Y3DQuadSubmesh(materialName, -0.5f, -0.5f, 0.5f, 0.5f, 0));
    Y3DNodeSpec quad;
    quad.mesh = "quad";
    quad.SetPosition(0, 0, -2);
    Y3DNodeSpec camera;
    Y3DSceneSpec scene;
    scene.children = {"camera", "quad node"};
    file = {"level.y3d",
            {{25, colour, Y3DEncodeTexture(texture)},
             {33, materialName, Y3DEncodeMaterial(material)},
             {24, "quad", Y3DEncodeMesh(mesh)},
             {19, "quad node", Y3DEncodeNode(Mox::kY3DGeometryNode, quad)},
             {20, "camera", Y3DEncodeNode(Mox::kY3DCameraNode, camera)},
             {17, "level", Y3DEncodeScene(scene)}}};
    return true;
}

} // namespace Mox::TestSupport
