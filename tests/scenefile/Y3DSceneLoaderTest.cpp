/*
 * Checks how y3d scene files in a temporary media folder become group trees, using a render
 * manager that records the materials, cameras and root it is handed. Each test writes its records
 * with the fixture, points the manager at the folder through Loader(), then loads a scene in one
 * call or step by step. It compares the tree, the lines printed while loading, and the loader's
 * scene and node lists. The small helpers build scene and node records and list a group's children
 * in order, so a test can state a whole tree in one line.
 */
#include "scenefile/Y3DRecordKinds.h"
#include "support/MediaFolderFixture.h"
#include "support/PhysicsLevel.h"
#include "support/RecordKeepingRenderManager.h"
#include "support/UnblockedFifo.h"

#include "physics/PhysicsMotionState.h"
#include "physics/PhysicsWorld.h"
#include "render/SkyBox.h"
#include "scene/Camera.h"
#include "scene/Geometry.h"
#include "scene/SDynamicAttribute.h"
#include "scenefile/Y3DFile.h"
#include "y3dwrite/Y3DNodeWriter.h"
#include "y3dwrite/Y3DPixels.h"
#include "y3dwrite/Y3DResourceWriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using Mox::CString;
using Mox::Group;
using Mox::Y3DAttributeSpec;
using Mox::Y3DNodeSpec;
using Mox::TestSupport::Bytes;
using Mox::TestSupport::RecordOf;

namespace {

// Encodes the spec for the given kind and wraps it in a record of that name; the default empty
// spec gives a node with no children and no fields set.
Mox::Y3DRecordSpec Node(uint16_t kind, const std::string& name, const Y3DNodeSpec& node = {})
{
    return RecordOf(kind, name, Mox::Y3DEncodeNode(kind, node));
}

// A node spec whose only content is its ordered child names, as loaded trees are compared by name
// order.
Y3DNodeSpec WithChildren(std::vector<std::string> children)
{
    Y3DNodeSpec node;
    node.children = std::move(children);
    return node;
}

// The payload holds the top-level child names and, apart from them, the names of the nodes that
// get physics bodies.
Mox::Y3DRecordSpec Scene(const std::string& name, std::vector<std::string> children,
                         std::vector<std::string> physics = {})
{
    return RecordOf(Mox::kY3DScene, name,
                    Mox::Y3DEncodeScene({std::move(children), std::move(physics)}));
}

// Names come out in the order the group stores its children, so comparisons against a vector also
// check order.
std::vector<std::string> ChildNames(Group* group)
{
    std::vector<std::string> names;
    Mox::Array<Group*, true, false>& children = *group->GetChildren();
    for (uint32_t index = 0; index < children.length; ++index)
        names.emplace_back(children.data[index]->name.Data());
    return names;
}

// The base fixture supplies the temporary folder (Dir), the writers of scene and index files and
// Printed, which returns what a call writes to the console.
class Y3DSceneLoaderTest : public Mox::TestSupport::MediaFolder
{
protected:
    // Tests write their files first and then call this, so the folder already holds them when the
    // media path is set.
    Mox::Y3DFile& Loader()
    {
        manager_.SetMediaPath(CString(Dir().c_str()), false);
        return *manager_.sceneLoader;
    }

    // Every test in this fixture shares one manager, which owns the scene loader returned by
    // Loader().
    Mox::TestSupport::RecordKeepingRenderManager manager_;
};

TEST_F(Y3DSceneLoaderTest, StepByStepLoadReportsProgress)
{
    WriteScene({"level.y3d",
                {Scene("level", {"a", "b", "c"}, {"wheel", "body"}), Node(Mox::kY3DGroupNode, "a"),
                 Node(Mox::kY3DGroupNode, "b"), Node(Mox::kY3DGroupNode, "c")}});
    Mox::Y3DFile& loader = Loader();

    std::vector<int> progress;
    // Printed collects the error lines of all three steps so they can be compared at once.
    const std::string printed = Printed([&] {
        // Inside the lambda a failing ASSERT only leaves the lambda, so the checks after Printed
        // still run.
        ASSERT_TRUE(manager_.StartLoadScene("level"));
        for (int step = 0; step < 3; ++step)
        {
            progress.push_back(manager_.ContinueLoadScene());
            // Only the final step may publish the root; every step before it must leave it unset.
            if (progress.back() != 100)
            {
                EXPECT_EQ(manager_.GetRoot(), nullptr) << "the root waits for the end";
            }
        }
    });
    // Each step reads one of the three top-level nodes and reports its share as a whole percent: 1
    // of 3 gives 33, 2 of 3 gives 66, 3 of 3 gives 100.
    EXPECT_EQ(progress, (std::vector<int>{33, 66, 100}));
    // The physics nodes are made with the last top-level node; these have no records.
    EXPECT_EQ(printed, "\tERROR finding physicsNode: wheel\n\tERROR finding physicsNode: body\n");
    Group* scene = loader.GetLoadedScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_STREQ(scene->name.Data(), "level");
    EXPECT_EQ(manager_.GetRoot(), scene);
    EXPECT_EQ(ChildNames(scene), (std::vector<std::string>{"a", "b", "c"}));
    // The stream of the scene file is closed once the last node is in.
    EXPECT_EQ(loader.sceneStream, nullptr);
    // Continuing a finished load keeps answering 100 and does nothing else.
    EXPECT_EQ(manager_.ContinueLoadScene(), 100);

    // Started again, the loaded scene is reused as it is: nothing is read.
    EXPECT_TRUE(loader.StartLoadScene("level"));
    EXPECT_EQ(loader.ContinueLoadScene(), 100u);
    // One scene and three nodes, as after the first load, show that the restart read no record
    // again.
    EXPECT_EQ(loader.scenes.length, 1u);
    EXPECT_EQ(loader.nodes.length, 3u);
}

TEST_F(Y3DSceneLoaderTest, SceneWithoutNodesEndsAtFirstStep)
{
    WriteScene({"level.y3d", {Scene("empty", {}, {"p"})}});
    Mox::Y3DFile& loader = Loader();
    ASSERT_TRUE(loader.StartLoadScene("empty"));
    // With no top-level nodes there is nothing to spread over steps, so the first step already
    // reports 100 and closes the stream.
    EXPECT_EQ(loader.ContinueLoadScene(), 100u);
    EXPECT_EQ(loader.sceneStream, nullptr);
    EXPECT_NE(loader.GetLoadedScene(), nullptr);
}

TEST_F(Y3DSceneLoaderTest, UnknownSceneFailsInsteadOfAnsweringTheLastOne)
{
    WriteScene({"level.y3d", {Scene("level", {"a"}), Node(Mox::kY3DGroupNode, "a")}});
    Mox::Y3DFile& loader = Loader();
    ASSERT_TRUE(manager_.LoadScene("level"));
    Group* level = manager_.GetRoot();
    ASSERT_NE(level, nullptr);

    // The name is not in the index, so the start fails instead of falling back to the scene loaded
    // before.
    EXPECT_FALSE(loader.StartLoadScene("missing"));
    EXPECT_EQ(loader.GetLoadedScene(), level) << "a failed start changes nothing";
    EXPECT_EQ(loader.LoadScene("missing"), nullptr);
    EXPECT_FALSE(manager_.LoadScene("missing"));
    // A failed load through the manager, unlike the failed start on the loader, leaves the manager
    // with no root.
    EXPECT_EQ(manager_.GetRoot(), nullptr);

    manager_.ReleaseScene();
    EXPECT_EQ(loader.GetLoadedScene(), nullptr);
    // A release empties both the scene list and the node list.
    EXPECT_EQ(loader.scenes.length + loader.nodes.length, 0u);
    EXPECT_FALSE(manager_.LoadScene("missing"));
    // The index survives a release: the scene loads again from scratch.
    EXPECT_TRUE(manager_.LoadScene("level"));
    EXPECT_NE(manager_.GetRoot(), nullptr);
}

TEST_F(Y3DSceneLoaderTest, SkyBoxOnlyByItsExactName)
{
    Mox::Y3DTextureSpec texture;
    std::string error;
    ASSERT_TRUE(Mox::Y3DSolidTexture(2, 1, 1, false, 0x336699FF, texture, error)) << error;
    Mox::Y3DMaterialSpec material;
    material.texture = "sky";
    Mox::Y3DMeshSpec mesh;
    // The submesh's first argument matches the name of the material record written below.
    mesh.submeshes = {Mox::Y3DQuadSubmesh("skybox", -1, -1, 1, 1, -1)};
    Y3DNodeSpec node;
    node.mesh = "box";
    WriteScene({"level.y3d",
                {Scene("level", {"skybox", "SkyBox", "plain"}),
                 Node(Mox::kY3DGeometryNode, "skybox", node),
                 Node(Mox::kY3DGeometryNode, "SkyBox", node), Node(Mox::kY3DGeometryNode, "plain"),
                 RecordOf(Mox::kY3DMesh, "box", Mox::Y3DEncodeMesh(mesh)),
                 RecordOf(Mox::kY3DMaterial, "skybox", Mox::Y3DEncodeMaterial(material)),
                 RecordOf(Mox::kY3DTexture, "sky", Mox::Y3DEncodeTexture(texture))}});
    Mox::Y3DFile& loader = Loader();
    // All three geometry nodes are resolved by name afterwards from what this load read.
    ASSERT_NE(loader.LoadScene("level"), nullptr);

    struct Case
    {
        const char* name;
        bool skyBox;
        bool hasMesh;
    };
    for (const Case& c :
         {Case{"skybox", true, true}, Case{"SkyBox", false, true}, Case{"plain", false, false}})
    {
        SCOPED_TRACE(c.name);
        Group* resolved = loader.ResolveGroupRef(c.name);
        auto* geometry = dynamic_cast<Mox::Geometry*>(resolved);
        ASSERT_NE(geometry, nullptr);
        // Only the node named exactly "skybox" becomes a sky box; "SkyBox", differing only in
        // case, stays a plain geometry.
        EXPECT_EQ(dynamic_cast<Mox::SkyBox*>(resolved) != nullptr, c.skyBox);
        // "plain" names no mesh in its record, so its mesh stays null while both others share
        // "box".
        EXPECT_EQ(geometry->mesh != nullptr, c.hasMesh);
    }
    // Both meshed nodes use one mesh, so the manager sees its one material once, added with the
    // flag set.
    ASSERT_EQ(manager_.addedMaterials.size(), 1u);
    EXPECT_TRUE(manager_.addedMaterials[0].second) << "the sky box material draws behind";
}

TEST_F(Y3DSceneLoaderTest, LastCameraReadWins)
{
    Y3DNodeSpec wide;
    wide.fieldOfView = 1.2f;
    Y3DNodeSpec narrow;
    narrow.fieldOfView = 0.4f;
    narrow.nearPlane = 2;
    narrow.farPlane = 50;
    WriteScene({"level.y3d",
                {Scene("level", {"first", "rig"}), Node(Mox::kY3DCameraNode, "first", wide),
                 Node(Mox::kY3DGroupNode, "rig", WithChildren({"second"})),
                 Node(Mox::kY3DCameraNode, "second", narrow)}});
    Mox::Y3DFile& loader = Loader();
    ASSERT_TRUE(manager_.LoadScene("level"));

    // Both cameras reach the manager, in reading order: "first" at the top level, then "second"
    // inside "rig".
    ASSERT_EQ(manager_.cameras.size(), 2u);
    auto* second = dynamic_cast<Mox::Camera*>(loader.ResolveGroupRef("second"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(manager_.cameras[0], loader.ResolveGroupRef("first"));
    // The camera read last, nested under "rig", becomes the active one.
    EXPECT_EQ(manager_.GetCamera(), second);
    Mox::Camera expected;
    // A camera given the same field of view and planes provides the projection matrix the read one
    // must equal, all 16 values.
    expected.SetProjection(0.4f, 2, 50);
    EXPECT_TRUE(std::equal(second->projection.m, second->projection.m + 16, expected.projection.m));
}

TEST_F(Y3DSceneLoaderTest, NodeRecordFieldsAndAttributes)
{
    Y3DNodeSpec node;
    node.visible = false;
    for (int k = 0; k < 12; ++k)
        node.rows[k] = float(k + 1);
    node.label = "read and ignored";
    node.attributes = {
        Y3DAttributeSpec::Int("lives", -3),      Y3DAttributeSpec::Float("speed", 2.5f),
        Y3DAttributeSpec::Bool("armed", true),   Y3DAttributeSpec::String("title", "gate"),
        Y3DAttributeSpec::Blob("blob", "12345"), Y3DAttributeSpec::Other(99, "odd"),
        Y3DAttributeSpec::Int("after", 7)};
    WriteScene({"level.y3d", {Node(Mox::kY3DGroupNode, "node", node)}});
    Mox::Y3DFile& loader = Loader();

    Group* read = nullptr;
    // Of the seven attributes only the unknown type 99 prints a line; the blob is dropped without
    // one.
    EXPECT_EQ(Printed([&] { read = loader.ResolveGroupRef("node"); }),
              "\t[node] dynamic-attr: ERROR unsupported type[99]!\n");
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->visible);
    EXPECT_EQ(read->GetParent(), nullptr) << "a node no scene refers to stays parentless";
    // Rows of the file into a column-major matrix; the bottom row stays 0 0 0 1.
    const float expected[16] = {1, 5, 9, 0, 2, 6, 10, 0, 3, 7, 11, 0, 4, 8, 12, 1};
    EXPECT_TRUE(std::equal(expected, expected + 16, read->GetLocal()));

    // Seven attributes are written and five kept: lives, speed, armed, title and after, in that
    // order.
    ASSERT_EQ(read->attributes.length, 5u);
    Mox::SDynamicAttribute** attributes = read->attributes.data;
    EXPECT_EQ(attributes[0]->type, 8u);
    EXPECT_EQ(*static_cast<int32_t*>(attributes[0]->value), -3);
    EXPECT_EQ(*static_cast<float*>(attributes[1]->value), 2.5f);
    EXPECT_TRUE(*static_cast<bool*>(attributes[2]->value));
    EXPECT_STREQ(static_cast<CString*>(attributes[3]->value)->Data(), "gate");
    // The blob's five bytes are skipped exactly; the unknown type carries nothing.
    EXPECT_STREQ(attributes[4]->name.Data(), "after");
    EXPECT_EQ(*static_cast<int32_t*>(attributes[4]->value), 7);

    loader.ReleaseScene();
    // Release drops even a node resolved outside any scene.
    EXPECT_EQ(loader.nodes.length, 0u);
}

TEST_F(Y3DSceneLoaderTest, ChildrenMissingOrListedTwice)
{
    // "c" is listed by both "a" and "b", and "ghost" has no record.
    WriteScene({"level.y3d",
                {Scene("level", {"a", "b"}),
                 Node(Mox::kY3DGroupNode, "a", WithChildren({"c", "ghost", "d"})),
                 Node(Mox::kY3DGroupNode, "b", WithChildren({"c"})), Node(Mox::kY3DGroupNode, "c"),
                 Node(Mox::kY3DGroupNode, "d")}});
    Mox::Y3DFile& loader = Loader();
    Group* scene = nullptr;
    // The missing child prints one line and loading goes on; a node listed twice prints nothing.
    EXPECT_EQ(Printed([&] { scene = loader.LoadScene("level"); }),
              "\tERROR finding child: ghost\n");
    ASSERT_NE(scene, nullptr);
    // The list read last takes the node.
    EXPECT_EQ(ChildNames(loader.ResolveGroupRef("a")), (std::vector<std::string>{"d"}));
    EXPECT_EQ(ChildNames(loader.ResolveGroupRef("b")), (std::vector<std::string>{"c"}));
}

// A node may not be its own ancestor: such a child is refused with the line of a missing
// child, and the scene that remains is a tree a frame can walk.
TEST_F(Y3DSceneLoaderTest, LoopsAreRefused)
{
    struct Case
    {
        const char* what;
        std::vector<Mox::Y3DRecordSpec> nodes;
        std::string printed;
        std::vector<std::string> childrenOfA;
    };
    // In each case the refused child is "a", and "a" keeps "b" as its one child.
    const Case cases[] = {
        {"itself",
         {Node(Mox::kY3DGroupNode, "a", WithChildren({"a", "b"})), Node(Mox::kY3DGroupNode, "b")},
         "\tERROR finding child: a\n",
         {"b"}},
        {"its parent",
         {Node(Mox::kY3DGroupNode, "a", WithChildren({"b"})),
          Node(Mox::kY3DGroupNode, "b", WithChildren({"a"}))},
         "\tERROR finding child: a\n",
         {"b"}},
        {"its grandparent",
         {Node(Mox::kY3DGroupNode, "a", WithChildren({"b"})),
          Node(Mox::kY3DGroupNode, "b", WithChildren({"c"})),
          Node(Mox::kY3DGroupNode, "c", WithChildren({"a"}))},
         "\tERROR finding child: a\n",
         {"b"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Mox::Y3DFileSpec file{"level.y3d", {Scene("level", {"a"})}};
        file.records.insert(file.records.end(), c.nodes.begin(), c.nodes.end());
        WriteScene(file);
        // A fresh manager per case, so nothing read from the previous case's file is reused.
        Mox::TestSupport::RecordKeepingRenderManager manager;
        manager.SetMediaPath(CString(Dir().c_str()), false);
        EXPECT_EQ(Printed([&] { EXPECT_TRUE(manager.LoadScene("level")); }), c.printed);
        Group* a = manager.sceneLoader->ResolveGroupRef("a");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(ChildNames(a), c.childrenOfA);
        // "a" stays under the scene root, so the refused loop edge moved nothing.
        EXPECT_EQ(a->GetParent(), manager.GetRoot());
        // Update on the root returns true for a tree without cycles.
        EXPECT_TRUE(manager.GetRoot()->Update(true)) << "the tree can be walked";
    }
}

TEST_F(Y3DSceneLoaderTest, LyingBlobLengthRefusesTheNode)
{
    Y3DNodeSpec node;
    node.attributes = {Y3DAttributeSpec::Blob("data", "ABCDE")};
    // The record is built first so its payload can be edited before the file is written.
    Mox::Y3DRecordSpec record = Node(Mox::kY3DGroupNode, "n", node);
    // The length sits right before the blob's bytes.
    const std::string marker = "ABCDE";
    const auto at =
        std::search(record.payload.begin(), record.payload.end(), marker.begin(), marker.end());
    ASSERT_NE(at, record.payload.end());
    // The four bytes just before the blob's bytes receive the largest 32-bit length, which the
    // printed line shows as 4294967295.
    Mox::TestSupport::PutU32(record.payload, size_t(at - record.payload.begin()) - 4, 0xFFFFFFFFu);
    // "m" follows the broken node in the scene list, to show loading goes on after a refused node.
    WriteScene({"level.y3d", {Scene("level", {"n", "m"}), record, Node(Mox::kY3DGroupNode, "m")}});
    Mox::Y3DFile& loader = Loader();

    Group* scene = nullptr;
    // The bad length is reported against the record and the attribute, then "n" is treated as a
    // missing child.
    EXPECT_EQ(Printed([&] { scene = loader.LoadScene("level"); }),
              "ERROR | y3d: record \"n\": attribute \"data\" of 4294967295 bytes passes the end "
              "of the record\n\tERROR finding child: n\n");
    ASSERT_NE(scene, nullptr);
    // Only "m" is left under the scene.
    EXPECT_EQ(ChildNames(scene), (std::vector<std::string>{"m"}));
}

TEST_F(Y3DSceneLoaderTest, NestingDeeperThanAnySceneIsRefused)
{
    constexpr int kDepth = 140;
    Mox::Y3DFileSpec file{"level.y3d", {Scene("level", {"n0"})}};
    // Record n(d) lists n(d+1) as its child, except the last one, giving a chain 140 nodes deep
    // below the scene.
    for (int depth = 0; depth < kDepth; ++depth)
    {
        const std::vector<std::string> child = {"n" + std::to_string(depth + 1)};
        file.records.push_back(
            Node(Mox::kY3DGroupNode, "n" + std::to_string(depth),
                 WithChildren(depth + 1 < kDepth ? child : std::vector<std::string>{})));
    }
    WriteScene(file);
    Mox::Y3DFile& loader = Loader();
    Group* scene = nullptr;
    // The 129th node of the chain is the first one refused, with the depth line and then the
    // missing child line.
    EXPECT_EQ(Printed([&] { scene = loader.LoadScene("level"); }),
              "ERROR | y3d: record \"n128\": nodes nested deeper than 128\n"
              "\tERROR finding child: n128\n");
    ASSERT_NE(scene, nullptr);
    // n0 through n127 were read, 128 nodes; nothing below the refused one is read.
    EXPECT_EQ(loader.nodes.length, 128u);
}

// Node k lists node k-1 as its child and the scene lists them all in order: each node
// adopts the chain read so far, which no nesting limit of the reader sees. The tree's
// own depth bound stops the chain, and the loaded scene updates and culls.
TEST_F(Y3DSceneLoaderTest, AdoptionChainsStayWithinTheDepthBound)
{
    // 100 nodes more than the tree bound, so the chain must be cut somewhere.
    const int nodeCount = int(Group::kMaxDepth) + 100;
    std::vector<std::string> listed;
    Mox::Y3DFileSpec file{"level.y3d", {}};
    for (int index = 0; index < nodeCount; ++index)
    {
        const std::string name = "n" + std::to_string(index);
        listed.push_back(name);
        file.records.push_back(
            Node(Mox::kY3DGroupNode, name,
                 WithChildren(index > 0 ? std::vector<std::string>{"n" + std::to_string(index - 1)}
                                        : std::vector<std::string>{})));
    }
    // The scene record goes first in the file, before the node records it lists.
    file.records.insert(file.records.begin(), Scene("level", listed));
    WriteScene(file);
    Mox::Y3DFile& loader = Loader();
    Group* scene = nullptr;
    // The loader does not fail; the tree refuses the adoption that would pass its bound and prints
    // why.
    const std::string printed = Printed([&] { scene = loader.LoadScene("level"); });
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(printed.find("the tree would be deeper than 256 levels"), std::string::npos);

    uint32_t deepest = 0;
    // The walk starts at the scene's level counted from its topmost ancestor, since adoption may
    // have placed it deep.
    std::vector<std::pair<Group*, uint32_t>> open = {{scene, 1u}};
    for (Group* top = scene; top->GetParent(); top = top->GetParent())
        ++open.back().second;
    // An explicit stack rather than recursion, so a tree hundreds of levels deep is walked without
    // deep calls.
    while (!open.empty())
    {
        const auto [group, level] = open.back();
        open.pop_back();
        deepest = std::max(deepest, level);
        Mox::Array<Group*, true, false>& children = *group->GetChildren();
        for (uint32_t index = 0; index < children.length; ++index)
            open.push_back({children.data[index], level + 1});
    }
    // No path from the topmost group down may pass the bound.
    EXPECT_LE(deepest, Group::kMaxDepth);
    // Update and cull start at the topmost group, so the whole tree, the scene included, is
    // walked.
    Group* root = scene;
    while (root->GetParent())
        root = root->GetParent();
    EXPECT_TRUE(root->Update(true));
    Mox::Camera camera;
    // A default camera is enough; the check is that culling finishes on such a tree.
    root->Cull(&camera);
}

// "out.indx" names node records otherwise than their headers do. The node asked for as
// "Y" is found again as "Y" however its header names it: it is read once, and naming
// itself as a child closes a loop instead of reading the record again, level after level.
TEST_F(Y3DSceneLoaderTest, NodesAreFoundAgainByTheNameTheIndexGives)
{
    // Receives the index entry that WriteScene wrote for the file, so its records can be renamed.
    Mox::Y3DIndexEntry written;
    WriteScene(
        {"level.y3d", {Scene("level", {"Y"}), Node(Mox::kY3DGroupNode, "X", WithChildren({"Y"}))}},
        &written);
    ASSERT_EQ(written.records.size(), 2u);
    // Record 1 is node "X"; the index now lists it as "Y" while its header still says "X".
    written.records[1].name = "Y";
    WriteIndex({written});
    Mox::Y3DFile& loader = Loader();

    Group* scene = nullptr;
    // Looking up "Y" reads the record named "X", whose child "Y" is that same node, so the loop is
    // refused with one line.
    EXPECT_EQ(Printed([&] { scene = loader.LoadScene("level"); }), "\tERROR finding child: Y\n");
    ASSERT_NE(scene, nullptr);
    // The record was read once and not again for its own child entry.
    EXPECT_EQ(loader.nodes.length, 1u);
    Group* node = loader.ResolveGroupRef("Y");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(ChildNames(scene), (std::vector<std::string>{"X"}));
    // The scene's only child is the node resolved as "Y", though it carries its header name "X".
    EXPECT_EQ(node, scene->GetChildren()->data[0]);
    EXPECT_EQ(loader.ResolveGroupRef("Y"), node);
    // Resolving again gives the same node without reading anything more.
    EXPECT_EQ(loader.nodes.length, 1u);
}

// A FIFO where out.indx or a scene file should be is skipped with a line, never opened
// blocking: the scene files beside it are scanned and load as if it were not there.
TEST_F(Y3DSceneLoaderTest, AFifoInTheMediaFolderIsSkipped)
{
    WriteScene({"level.y3d", {Scene("level", {"a"}), Node(Mox::kY3DGroupNode, "a")}});
    // Named pipes replace out.indx and one scene file; the scene file written above stays an
    // ordinary file.
    const Mox::UnblockedFifo index(Dir() + "/out.indx");
    const Mox::UnblockedFifo scene(Dir() + "/broken.y3d");
    ASSERT_TRUE(index.Made());
    ASSERT_TRUE(scene.Made());
    Group* loaded = nullptr;
    // Loading must not block on the pipes and must still find "level".
    const std::string printed = Printed([&] { loaded = Loader().LoadScene("level"); });
    ASSERT_NE(loaded, nullptr) << printed;
    EXPECT_EQ(ChildNames(loaded), (std::vector<std::string>{"a"}));
    // The skipped index is reported with its full path.
    EXPECT_NE(printed.find("ERROR: \"" + Dir() + "/out.indx\" is not a regular file; skipped\n"),
              std::string::npos)
        << printed;
}

// Every load reads the scene files as they are when it runs: one replaced between loads
// (records at the same places, other children named) gives the new children, one removed
// gives no scene, and no file stays open once a load has returned.
TEST_F(Y3DSceneLoaderTest, EachLoadReadsTheSceneFilesAsTheyAreThen)
{
    // Each version of the file lists "a" with a different child; "b" and "c" have equal name
    // lengths, so the files are the same size.
    const auto level = [](const std::string& child) -> Mox::Y3DFileSpec {
        return {"level.y3d",
                {Scene("level", {"a"}), Node(Mox::kY3DGroupNode, "a", WithChildren({child})),
                 Node(Mox::kY3DGroupNode, "b"), Node(Mox::kY3DGroupNode, "c")}};
    };
    // Counts the entries in /proc/self/fd, the descriptors the process holds open.
    const auto openFiles = [] {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator("/proc/self/fd"))
            ++count;
        return count;
    };
    const Bytes first = WriteScene(level("b"));
    Mox::Y3DFile& loader = Loader();
    const size_t openBefore = openFiles();
    for (const std::string child : {"b", "c", "b"})
    {
        SCOPED_TRACE(child);
        // Equal sizes keep every record at the same place, so the new content can only come from
        // reading the file again.
        ASSERT_EQ(WriteScene(level(child)).size(), first.size());
        Group* scene = loader.LoadScene("level");
        // After the load returns it holds no more open files than before it began.
        EXPECT_EQ(openFiles(), openBefore);
        ASSERT_NE(scene, nullptr);
        Group* node = loader.ResolveGroupRef("a");
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(ChildNames(node), (std::vector<std::string>{child}));
        loader.ReleaseScene();
    }

    // Removing the file, the next load finds no scene and resolves no node.
    ASSERT_EQ(std::remove((Dir() + "/level.y3d").c_str()), 0);
    EXPECT_EQ(loader.LoadScene("level"), nullptr);
    EXPECT_EQ(loader.ResolveGroupRef("a"), nullptr);
    EXPECT_EQ(openFiles(), openBefore);
}

// A step-by-step load left after its first node, by another scene or by the same one
// started anew, is no loaded scene: starting it again, either way, finishes it with every
// top-level node and every body of its record, none of them there twice.
TEST_F(Y3DSceneLoaderTest, AnAbandonedLoadIsFinishedWhenItsSceneStartsAgain)
{
    std::string error;
    // "level" has four top-level children, three of them physics bodies; "other" has one child and
    // no bodies.
    ASSERT_TRUE(Mox::TestSupport::WritePhysicsDescription(
        std::string(Mox::TestSupport::kPhysicsLevel) + "scene level\n"
                                                       "  child floor crate ball lamp\n"
                                                       "  physics floor crate ball\n"
                                                       "group lamp\n"
                                                       "scene other\n"
                                                       "  child sign\n"
                                                       "group sign\n",
        Dir(), error))
        << error;
    Mox::Y3DFile& loader = Loader();
    // Stops after ten steps, so a load that never reaches 100 cannot loop forever.
    const auto continueToTheEnd = [&] {
        for (int step = 0; step < 10 && manager_.ContinueLoadScene() != 100; ++step)
        {}
    };

    // Three ways to leave a load of "level" half done, each followed below by both ways of
    // finishing it.
    enum class Abandon
    {
        ByAnotherScene,
        ByTheSameRestarted,
        ByLoadSceneOfTheSame,
    };
    for (const Abandon abandon :
         {Abandon::ByAnotherScene, Abandon::ByTheSameRestarted, Abandon::ByLoadSceneOfTheSame})
    {
        for (const bool stepByStep : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "abandoned " << int(abandon) << ", finished "
                                            << (stepByStep ? "step by step" : "in one call"));
            ASSERT_TRUE(manager_.StartLoadScene("level"));
            // Four top-level nodes, so one step gives 1 of 4, that is 25.
            ASSERT_EQ(manager_.ContinueLoadScene(), 25);
            switch (abandon)
            {
            case Abandon::ByAnotherScene:
                ASSERT_TRUE(manager_.StartLoadScene("other"));
                continueToTheEnd();
                break;
            case Abandon::ByTheSameRestarted:
                ASSERT_TRUE(manager_.StartLoadScene("level"));
                // Restarted, the load begins again at its first node instead of going on from
                // where it stopped.
                EXPECT_EQ(manager_.ContinueLoadScene(), 25) << "read again from its first node";
                break;
            case Abandon::ByLoadSceneOfTheSame:
                ASSERT_TRUE(manager_.LoadScene("level"));
                break;
            }
            if (stepByStep)
            {
                ASSERT_TRUE(manager_.StartLoadScene("level"));
                continueToTheEnd();
            }
            else
            {
                ASSERT_TRUE(manager_.LoadScene("level"));
            }

            Group* root = manager_.GetRoot();
            ASSERT_NE(root, nullptr);
            EXPECT_STREQ(root->name.Data(), "level");
            EXPECT_EQ(ChildNames(root),
                      (std::vector<std::string>{"floor", "crate", "ball", "lamp"}));
            // Loading "other" adds its scene to the list; the other two ways only ever saw
            // "level".
            EXPECT_EQ(loader.scenes.length, abandon == Abandon::ByAnotherScene ? 2u : 1u);
            std::vector<std::string> nodeNames;
            for (uint32_t index = 0; index < loader.nodes.length; ++index)
                nodeNames.emplace_back(loader.nodes.data[index]->name.Data());
            std::sort(nodeNames.begin(), nodeNames.end());
            // After sorting, any node read twice would appear as two equal neighbours.
            EXPECT_EQ(std::adjacent_find(nodeNames.begin(), nodeNames.end()), nodeNames.end())
                << "no node read twice";
            Mox::PhysicsWorld* world = manager_.GetPhysicsWorld();
            // Three bodies show that finishing did not add those of the first step a second time.
            EXPECT_EQ(world->GetRigidBodyCount(), 3) << "every body, each added once";
            for (const char* body : {"floor", "crate", "ball"})
            {
                Mox::PhysicsMotionState* made = world->GetMotionState(CString(body));
                ASSERT_NE(made, nullptr) << body;
                // Each motion state is bound to the group of the same name that the manager holds.
                EXPECT_EQ(made->getVisibleNode(), manager_.GetGroup(CString(body))) << body;
            }
            // Released after each round, so every round starts with nothing loaded.
            manager_.ReleaseScene();
        }
    }
}

} // namespace
