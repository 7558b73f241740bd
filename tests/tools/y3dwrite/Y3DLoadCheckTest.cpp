/*
 * Tests the checks of Y3DLoadCheck. Each one reads a parsed Y3DFolderSpec and returns one message
 * for each place where the player would load the described content other than the description
 * says. The tests cover constraints joined to bodies not yet made, submeshes with 32-bit indices,
 * shape positions that a body drops, and physics nodes listed by two scenes. Each test parses a
 * description through the fixture's Parse. It then compares the returned messages, in order, each
 * starting with the line it points at.
 */
#include "support/MediaFolderFixture.h"

#include "y3dwrite/Y3DDescription.h"
#include "y3dwrite/Y3DLoadCheck.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class Y3DLoadCheckTest : public Mox::TestSupport::MediaFolder
{
protected:
    // EXPECT_TRUE rather than ASSERT_TRUE, because gtest allows ASSERT only in functions returning
    // void. A parse error marks the test failed, and the check still runs on whatever the parse
    // filled in.
    Mox::Y3DFolderSpec Parse(const std::string& text)
    {
        Mox::Y3DFolderSpec folder;
        std::string error;
        EXPECT_TRUE(Mox::Y3DParseDescription(text, Dir(), folder, error)) << error;
        return folder;
    }
};

// The bodies of a bridge: each plank hangs from the one before it, the first from the
// bank. The player makes the bodies in the order of the physics line and finds a
// constraint's other body when it makes the constraint.
const char kBridge[] = "file bridge.y3d\n"
                       "scene good\n"
                       "  physics bank plank1 plank2\n"
                       "scene reversed\n"
                       "  physics plank2 plank1 bank\n"
                       "scene short\n"
                       "  physics plank1 plank2 plank1\n"
                       "physics-node bank\n"
                       "  mass 0\n"
                       "  constraint self\n"
                       "physics-node plank1\n"
                       "  constraint to-bank to-world\n"
                       "physics-node plank2\n"
                       "  constraint to-plank1\n"
                       "hinge self\n"
                       "  other bank\n"
                       "hinge to-bank\n"
                       "  other bank\n"
                       "  axis 1 0 0\n"
                       "point to-world\n"
                       "hinge to-plank1\n"
                       "  other plank1\n"
                       "  axis 1 0 0\n";

TEST_F(Y3DLoadCheckTest, ConstraintsToBodiesNotMadeBeforeThemAreNamedPerScene)
{
    const std::vector<std::string> expected = {
        "line 22: constraint \"to-plank1\" of physics node \"plank2\" joins it to \"plank1\", "
        "which comes after \"plank2\" on the physics line of scene \"reversed\": the player "
        "makes no constraint",
        "line 18: constraint \"to-bank\" of physics node \"plank1\" joins it to \"bank\", "
        "which comes after \"plank1\" on the physics line of scene \"reversed\": the player "
        "makes no constraint",
        "line 18: constraint \"to-bank\" of physics node \"plank1\" joins it to \"bank\", "
        "which is not on the physics line of scene \"short\": the player makes no constraint",
    };
    EXPECT_EQ(Mox::Y3DDroppedConstraints(Parse(kBridge)), expected);
}

// Each submesh of 32-bit indices is named, wherever it stands among the mesh's submeshes.
TEST_F(Y3DLoadCheckTest, SubmeshesWith32BitIndicesAreNamed)
{
    // A seven-line submesh with index-kind 0x13, the kind the check names as 32-bit. Each message
    // gives the line of its submesh line.
    const std::string wide = "  submesh paint\n"
                             "  format position\n"
                             "  index-kind 0x13\n"
                             "  vertex 0 0 0\n"
                             "  vertex 1 0 0\n"
                             "  vertex 0 1 0\n"
                             "  indices 0 1 2\n";
    // A one-line submesh that moves any wide block after it one line down and one place up in the
    // submesh count.
    const std::string narrow = "  quad paint 0 0 1 1 0\n";
    const std::string warning = "mesh \"wide\" submesh %u has 32-bit indices, which the player "
                                "loads and never draws (it draws 8- and 16-bit indices)";
    const auto named = [&](const std::string& line, unsigned submesh) {
        char text[256];
        std::snprintf(text, sizeof(text), warning.c_str(), submesh);
        return line + text;
    };
    struct Case
    {
        const char* name;
        std::string submeshes;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"last", narrow + wide, {named("line 4: ", 1)}},
        {"first, before a 16-bit one", wide + narrow, {named("line 3: ", 0)}},
        {"two of them, then a 16-bit one",
         wide + wide + narrow,
         {named("line 3: ", 0), named("line 10: ", 1)}},
        {"none", narrow + narrow, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Mox::Y3DUndrawnSubmeshes(Parse("file m.y3d\nmesh wide\n" + c.submeshes +
                                                 "mesh narrow\n"
                                                 "  quad paint 0 0 1 1 0\n"
                                                 "  submesh paint\n"
                                                 "  index-kind 0x11\n"
                                                 "  format position\n"
                                                 "  vertex 0 0 0\n"
                                                 "  indices 0 0 0\n")),
                  c.expected);
    }
}

// A body that has a node of its name starts where the node is: its first shape's position
// is dropped, and said so when it differs from the node's.
TEST_F(Y3DLoadCheckTest, DroppedShapePositionsAreNamed)
{
    struct Case
    {
        const char* name;
        std::string description;
        std::vector<std::string> expected;
    };
    // Appended after each description. at-node sits where the crate group is, beside sits two
    // units away along x, and plain has no position line.
    const std::string shapes = "box-shape at-node\n"
                               "  position 0 0 3\n"
                               "  size 1 1 1\n"
                               "box-shape beside\n"
                               "  position 2 0 3\n"
                               "  size 1 1 1\n"
                               "box-shape plain\n"
                               "  size 1 1 1\n";
    const Case cases[] = {
        {"the node's own position",
         "group crate\n  position 0 0 3\nphysics-node crate\n"
         "  shape at-node\n",
         {}},
        {"another position",
         "group crate\n  position 0 0 3\nphysics-node crate\n"
         "  shape beside\n",
         {"line 5: physics node \"crate\" starts where node \"crate\" is, at (0, 0, 3): the "
          "position (2, 0, 3) of its first shape \"beside\" is dropped"}},
        {"a compound",
         "group crate\n  position 0 0 3\nphysics-node crate\n"
         "  shape beside at-node\n",
         {"line 5: physics node \"crate\" starts where node \"crate\" is, at (0, 0, 3): the "
          "position (2, 0, 3) of its first shape \"beside\" is dropped, and its other shapes are "
          "placed relative to the body"}},
        {"no node: the shape places the body", "physics-node crate\n  shape beside\n", {}},
        {"a shape given no position",
         "group crate\n  position 0 0 3\nphysics-node crate\n"
         "  shape plain\n",
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Mox::Y3DDroppedShapePositions(Parse("file f.y3d\n" + c.description + shapes)),
                  c.expected);
    }
}

// Two scenes that list one physics node, loaded one over the other without a release: a
// body with a node is made once, one without twice.
TEST_F(Y3DLoadCheckTest, PhysicsNodesOfTwoScenesAreNamed)
{
    const std::vector<std::string> expected = {
        "line 10: physics node \"ball\" is listed by scene \"a\" in a.y3d and again by scene "
        "\"b\" in b.y3d: loaded one over the other without a release, the second makes no "
        "body, and node \"ball\" keeps the first's",
        "line 10: physics node \"ghost\" is listed by scene \"a\" in a.y3d and again by "
        "scene \"b\" in b.y3d: loaded one over the other without a release, each makes a body "
        "of that name, and only the first is found by it",
    };
    // Listed twice by one scene, a body is named once: that is the scene's own affair.
    EXPECT_EQ(Mox::Y3DPhysicsNodesOfTwoScenes(Parse("file common.y3d\n"
                                                    "group ball\n"
                                                    "physics-node ball\n"
                                                    "physics-node ghost\n"
                                                    "file a.y3d\n"
                                                    "scene a\n"
                                                    "  physics ball ghost ball\n"
                                                    "file b.y3d\n"
                                                    "scene b\n"
                                                    "  physics ball ghost\n")),
              expected);
}

} // namespace
