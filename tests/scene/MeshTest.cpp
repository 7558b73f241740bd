/*
 * Exercises Mesh through its describing, queueing and deleting paths, with support submeshes that
 * carry one material each and materials that record what is queued to them. A mesh takes ownership
 * of each submesh passed to AddSubmesh, and Add2MaterialCache hands each submesh that has a
 * material to that material along with the model-view matrix.
 */
#include "scene/Mesh.h"
#include "scene/IMaterial.h"
#include "scene/ISubmesh.h"
#include "support/CountedSubmesh.h"
#include "support/RecordingMaterial.h"
#include <gtest/gtest.h>
#include <vector>

namespace Mox {
namespace {

using TestSupport::CountedSubmesh;
using TestSupport::RecordingMaterial;

TEST(Mesh, DescribesItsSubmeshMaterials)
{
    RecordingMaterial a("a"), b("b");
    struct Case
    {
        std::vector<IMaterial*> materials;
        const char* text;
    };
    // The description is the name, " -> ", then each submesh's material name in order with no
    // separator, and "NULL" for a submesh without one.
    const Case cases[] = {
        {{}, "m1 -> "},
        {{&a, &b}, "m1 -> ab"},
        {{&a, nullptr}, "m1 -> aNULL"},
        {{nullptr, &b, nullptr}, "m1 -> NULLbNULL"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A fresh mesh per case, so submeshes from one case never show up in the next.
        Mesh mesh;
        mesh.name.Set("m1");
        for (IMaterial* material : c.materials)
            mesh.AddSubmesh(new CountedSubmesh(material));
        EXPECT_STREQ(mesh.AsString().Data(), c.text);
    }
}

TEST(Mesh, QueuesEverySubmeshThatHasAMaterial)
{
    RecordingMaterial first("first"), second("second");
    Mesh mesh;
    CountedSubmesh* one = new CountedSubmesh(&first);
    CountedSubmesh* bare = new CountedSubmesh(nullptr);
    CountedSubmesh* two = new CountedSubmesh(&second);
    CountedSubmesh* three = new CountedSubmesh(&first);
    for (ISubmesh* submesh : {one, bare, two, three})
        mesh.AddSubmesh(submesh);
    ASSERT_EQ(mesh.submeshes.size, 4u); // grown one at a time

    // Only the translation's z is set, which is enough to tell the queued copy from the later
    // write.
    SMatrix modelView = {};
    modelView.m[14] = -3.0f;
    mesh.Add2MaterialCache(modelView);
    modelView.m[14] = 9.0f; // the materials hold their own copies

    // The submesh with no material is skipped, and order within each material follows the order of
    // AddSubmesh.
    EXPECT_EQ(first.queued, (std::vector<ISubmesh*>{one, three}));
    EXPECT_EQ(second.queued, (std::vector<ISubmesh*>{two}));
    for (const SMatrix& queued : first.matrices)
        EXPECT_EQ(queued.m[14], -3.0f);

    Mesh empty;
    empty.Add2MaterialCache(modelView);
    // An empty mesh queues nothing, so the first material still holds only its two earlier
    // entries.
    EXPECT_EQ(first.queued.size(), 2u);
}

TEST(Mesh, DeletesItsSubmeshesButNotTheirMaterials)
{
    RecordingMaterial material("shared");
    // The deletion counters are static and other tests also delete, so they are zeroed before this
    // window.
    CountedSubmesh::deletions = 0;
    RecordingMaterial::deletions = 0;
    Mesh* mesh = new Mesh;
    mesh->AddSubmesh(new CountedSubmesh(&material));
    mesh->AddSubmesh(new CountedSubmesh(&material));
    delete mesh;
    EXPECT_EQ(CountedSubmesh::deletions, 2);
    EXPECT_EQ(RecordingMaterial::deletions, 0);
}

TEST(Mesh, NewMeshIsEmpty)
{
    Mesh mesh;
    EXPECT_EQ(mesh.name.Length(), 0u);
    EXPECT_EQ(mesh.boundingSphere.r, 0.0f);
    EXPECT_EQ(mesh.submeshes.length, 0u);
    EXPECT_EQ(CountedSubmesh(nullptr).GetMaterial(), nullptr);
}

} // namespace
} // namespace Mox
