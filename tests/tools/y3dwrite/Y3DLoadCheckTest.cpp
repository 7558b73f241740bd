#include "support/MediaFolderFixture.h"

#include "y3dwrite/Y3DDescription.h"
#include "y3dwrite/Y3DLoadCheck.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class Y3DLoadCheckTest : public Mox::TestSupport::MediaFolder
{
protected:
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

TEST_F(Y3DLoadCheckTest, SubmeshesWith32BitIndicesAreNamed)
{
    const std::vector<std::string> expected = {
        "line 4: mesh \"wide\" submesh 1 has 32-bit indices, which the player loads and never "
        "draws (it draws 8- and 16-bit indices)",
    };
    EXPECT_EQ(Mox::Y3DUndrawnSubmeshes(Parse("file m.y3d\n"
                                             "mesh wide\n"
                                             "  quad paint 0 0 1 1 0\n"
                                             "  submesh paint\n"
                                             "  format position\n"
                                             "  index-kind 0x13\n"
                                             "  vertex 0 0 0\n"
                                             "  vertex 1 0 0\n"
                                             "  vertex 0 1 0\n"
                                             "  indices 0 1 2\n"
                                             "mesh narrow\n"
                                             "  quad paint 0 0 1 1 0\n"
                                             "  submesh paint\n"
                                             "  index-kind 0x11\n"
                                             "  format position\n"
                                             "  vertex 0 0 0\n"
                                             "  indices 0 0 0\n")),
              expected);
}

} // namespace
