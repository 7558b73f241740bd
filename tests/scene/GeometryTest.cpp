/*
 * Checks scene nodes. Update carries a mesh's bounding sphere through the parent transforms into
 * the world sphere, and an Update after no transform change returns false and leaves that sphere
 * alone. Cull tests the world sphere against the camera frustum and queues each submesh on its
 * material together with the model-view matrix. Cull still visits the children of a node that is
 * out of view, while an invisible node hides its whole subtree. AsString joins the node, mesh and
 * material names.
 */
#include "scene/Geometry.h"
#include "foundation/SMatrix.h"
#include "scene/Camera.h"
#include "scene/IMaterial.h"
#include "scene/ISubmesh.h"
#include "scene/Mesh.h"
#include "support/CountedSubmesh.h"
#include "support/RecordingMaterial.h"
#include <gtest/gtest.h>
#include <vector>

namespace Mox {
namespace {

using TestSupport::CountedSubmesh;
using TestSupport::RecordingMaterial;

// A mesh of one submesh on one material, with its own bounding sphere.
struct Drawable
{
    // The submesh is allocated here and handed to the mesh. The material is declared before the
    // mesh, so it is destroyed after the mesh that refers to it.
    explicit Drawable(const SSphere& bounds)
    {
        mesh.name.Set("m");
        mesh.boundingSphere = bounds;
        CountedSubmesh* submesh = new CountedSubmesh;
        submesh->SetMaterial(&material);
        mesh.AddSubmesh(submesh);
    }

    RecordingMaterial material;
    Mesh mesh;
};

// Elements 12 to 14 hold the translation, which the model-view checks read back at m[14].
void SetTranslation(float* matrix, float x, float y, float z)
{
    matrix[12] = x;
    matrix[13] = y;
    matrix[14] = z;
}

// A camera at the origin looking down −z, with its frustum built.
struct Viewer
{
    Viewer()
    {
        camera.SetProjection(1.5707964f, 1.0f, 100.0f);
        camera.Update(false);
    }

    Camera camera;
};

TEST(Geometry, UpdateMovesTheBoundingSphereIntoWorldSpace)
{
    Drawable drawable(SSphere(1.0f, 0.0f, 0.0f, 2.0f));
    Group root;
    Geometry geometry;
    geometry.mesh = &drawable.mesh;
    // The root's quarter turn about z takes the sphere centre (1, 0, 0) to (0, 1, 0). The radius
    // stays 2 because a rotation does not scale.
    SMatrixSetRotation(0.0f, 0.0f, 1.5707964f, root.GetLocal());
    SetTranslation(geometry.GetLocal(), 0.0f, 0.0f, -10.0f);
    root.AddChild(&geometry);

    EXPECT_TRUE(root.Update(false));
    EXPECT_NEAR(geometry.worldSphere.x, 0.0f, 1e-6f);
    EXPECT_NEAR(geometry.worldSphere.y, 1.0f, 1e-6f);
    EXPECT_NEAR(geometry.worldSphere.z, -10.0f, 1e-6f);
    EXPECT_EQ(geometry.worldSphere.r, 2.0f);

    // An update that does not reach the node leaves the sphere alone.
    drawable.mesh.boundingSphere = SSphere(5.0f, 5.0f, 5.0f, 5.0f);
    // Nothing was moved, so the change to the mesh's sphere is not picked up.
    EXPECT_FALSE(root.Update(false));
    EXPECT_EQ(geometry.worldSphere.r, 2.0f);
}

TEST(Geometry, WithoutMeshKeepsItsSphere)
{
    Geometry geometry;
    geometry.worldSphere = SSphere(1.0f, 2.0f, 3.0f, 4.0f);
    SetTranslation(geometry.GetLocal(), 10.0f, 0.0f, 0.0f);
    // The node was moved, but with no mesh it has no sphere to transform.
    EXPECT_TRUE(geometry.Update(false));
    EXPECT_EQ(geometry.worldSphere.x, 1.0f);
    EXPECT_EQ(geometry.worldSphere.r, 4.0f);
}

TEST(Geometry, CullQueuesItsMeshWithTheModelView)
{
    Viewer viewer;
    // The camera is moved to z = 5, so a node at -10 is 15 in front of it.
    SetTranslation(viewer.camera.GetLocalDirty(), 0.0f, 0.0f, 5.0f);
    viewer.camera.Update(false);
    Drawable drawable(SSphere(0.0f, 0.0f, 0.0f, 1.0f));
    Geometry geometry;
    geometry.mesh = &drawable.mesh;
    SetTranslation(geometry.GetLocal(), 0.0f, 0.0f, -10.0f);
    geometry.Update(false);

    geometry.Cull(&viewer.camera);
    ASSERT_EQ(drawable.material.queued.size(), 1u);
    // The queued entry is the submesh itself. The matching matrix is recorded next to it.
    EXPECT_EQ(drawable.material.queued[0], drawable.mesh.submeshes.data[0]);
    // View × world: the node sits 15 in front of the camera.
    EXPECT_NEAR(geometry.modelView.m[14], -15.0f, 1e-5f);
    EXPECT_EQ(geometry.modelView.m[15], 1.0f);
    EXPECT_NEAR(drawable.material.matrices[0].m[14], -15.0f, 1e-5f);
}

TEST(Geometry, OutOfViewQueuesNothingButStillCullsItsChildren)
{
    Viewer viewer;
    Drawable behind(SSphere(0.0f, 0.0f, 0.0f, 1.0f));
    Drawable ahead(SSphere(0.0f, 0.0f, 0.0f, 1.0f));
    Geometry parent, child;
    parent.mesh = &behind.mesh;
    child.mesh = &ahead.mesh;
    // The parent at z = +10 is behind a camera looking down -z. The child adds -20 to reach world
    // z = -10, which is in view.
    SetTranslation(parent.GetLocal(), 0.0f, 0.0f, 10.0f);
    SetTranslation(child.GetLocal(), 0.0f, 0.0f, -20.0f);
    parent.AddChild(&child);
    parent.Update(false);

    parent.Cull(&viewer.camera);
    EXPECT_TRUE(behind.material.queued.empty());
    EXPECT_EQ(ahead.material.queued.size(), 1u);
    // Out of view, the node keeps the model-view of its last visible frame.
    for (int index = 0; index < 16; ++index)
        EXPECT_EQ(parent.modelView.m[index], index % 5 == 0 ? 1.0f : 0.0f);
}

TEST(Geometry, InvisibleNodesHideTheirWholeSubtree)
{
    struct Case
    {
        const char* label;
        bool groupVisible;
        bool parentVisible;
        size_t parentQueued;
        size_t childQueued;
    };
    // Hiding either the group or the parent removes both the parent's and the child's submeshes
    // from the queue.
    const Case cases[] = {
        {"all visible", true, true, 1, 1},
        {"group hidden", false, true, 0, 0},
        {"geometry hidden", true, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Viewer viewer;
        Drawable parentMesh(SSphere(0.0f, 0.0f, 0.0f, 1.0f));
        Drawable childMesh(SSphere(0.0f, 0.0f, 0.0f, 1.0f));
        Group group;
        Geometry parent, child;
        parent.mesh = &parentMesh.mesh;
        child.mesh = &childMesh.mesh;
        SetTranslation(group.GetLocal(), 0.0f, 0.0f, -10.0f);
        group.AddChild(&parent);
        parent.AddChild(&child);
        group.Update(false);
        group.visible = c.groupVisible;
        parent.visible = c.parentVisible;

        group.Cull(&viewer.camera);
        EXPECT_EQ(parentMesh.material.queued.size(), c.parentQueued);
        EXPECT_EQ(childMesh.material.queued.size(), c.childQueued);
    }
}

TEST(Geometry, DescribesItsMesh)
{
    Drawable drawable(SSphere(0.0f, 0.0f, 0.0f, 1.0f));
    drawable.material.name.Set("stone");
    Geometry geometry;
    geometry.name.Set("wall");
    geometry.mesh = &drawable.mesh;
    // The description is the node name, its kind in brackets, then the mesh name and the material
    // name.
    EXPECT_STREQ(geometry.AsString().Data(), "wall [Geometry] -> m -> stone");
}

} // namespace
} // namespace Mox
