#include "support/MediaFolderFixture.h"

#include "y3dwrite/Y3DDescription.h"
#include "y3dwrite/Y3DNameCheck.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

class Y3DNameCheckTest : public Mox::TestSupport::MediaFolder
{
protected:
    std::vector<std::string> Warnings(const std::string& text)
    {
        Mox::Y3DFolderSpec folder;
        std::string error;
        EXPECT_TRUE(Mox::Y3DParseDescription(text, Dir(), folder, error)) << error;
        return Mox::Y3DUndefinedNames(folder);
    }

    // What the y3dwrite command prints on its error stream for the description `text`,
    // written as NAME in the test's folder, its files going to out/.
    std::string CommandWarnings(const std::string& name, const std::string& text)
    {
        const std::string description = Dir() + "/" + name;
        std::ofstream(description) << text;
        const std::string warnings = Dir() + "/warnings.txt";
        const std::string command =
            std::string(Y3DWRITE_COMMAND) + " " + description + " " + Dir() + "/out 2>" + warnings;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(warnings);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

// Every record a typed record can name, defined: across files, by a raw record line too.
const char kComplete[] = "file a.y3d\n"
                         "scene level\n"
                         "  child box eye\n"
                         "  physics body\n"
                         "geometry box\n"
                         "  draws cube\n"
                         "  child lamp\n"
                         "camera eye\n"
                         "mesh cube\n"
                         "  quad paint 0 0 1 1 0\n"
                         "material paint\n"
                         "  base tiles\n"
                         "file b.y3d\n"
                         "texture tiles\n"
                         "  solid 1 1 0xFFFFFFFF\n"
                         "record group lamp\n"
                         "  hex 00\n"
                         "physics-node body\n"
                         "  shape body-box\n"
                         "  constraint hold\n"
                         "box-shape body-box\n"
                         "  size 1 1 1\n"
                         "hinge hold\n"
                         "  other body\n";

TEST_F(Y3DNameCheckTest, ADescriptionThatDefinesEveryNameHasNoWarning)
{
    EXPECT_EQ(Warnings(kComplete), std::vector<std::string>{});
}

TEST_F(Y3DNameCheckTest, EachUseOfAMissingNameIsReportedAtItsLine)
{
    struct Case
    {
        const char* line;
        const char* warning;
    };
    // Each line is appended to the complete description, in a record of its own.
    const Case cases[] = {
        {"material rust\n  base flakes\n",
         "line 26: \"rust\" uses texture \"flakes\", which nothing in the description defines"},
        {"material rust\n  lightmap glow\n",
         "line 26: \"rust\" uses texture \"glow\", which nothing in the description defines"},
        {"geometry ball\n  draws sphere\n",
         "line 26: \"ball\" uses mesh \"sphere\", which nothing in the description defines"},
        {"group rack\n  child box shelf\n",
         "line 26: \"rack\" uses node \"shelf\", which nothing in the description defines"},
        {"physics-node crate\n  shape crate-box\n",
         "line 26: \"crate\" uses shape \"crate-box\", which nothing in the description defines"},
        {"physics-node crate\n  constraint glue\n",
         "line 26: \"crate\" uses constraint \"glue\", which nothing in the description defines"},
        {"scene other\n  child box crate\n",
         "line 26: \"other\" uses node \"crate\", which nothing in the description defines"},
        {"scene other\n  physics crate\n",
         "line 26: \"other\" uses physics node \"crate\", which nothing in the description "
         "defines"},
        {"mesh plate\n  submesh glaze\n",
         "line 26: \"plate\" uses material \"glaze\", which nothing in the description defines"},
        {"point pin\n  other wall\n",
         "line 26: \"pin\" uses physics node \"wall\", which nothing in the description defines"},
        // A name of the wrong kind is no definition: the loader looks for the kind it needs.
        {"geometry ball\n  draws paint\n",
         "line 26: \"ball\" uses mesh \"paint\", which nothing in the description defines"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Warnings(std::string(kComplete) + c.line), std::vector<std::string>{c.warning});
    }
}

TEST_F(Y3DNameCheckTest, ANameDefinedTwiceIsReportedWithTheFilesOfBoth)
{
    struct Case
    {
        const char* description;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {kComplete, {}},
        {"file level1.y3d\ngroup floor\nfile level2.y3d\ngroup floor\n",
         {"node \"floor\" is defined in level1.y3d and again in level2.y3d; the player uses the "
          "first for both"}},
        // One lookup finds every kind of node, and every kind of shape.
        {"file a.y3d\ngroup floor\nfile b.y3d\ngeometry floor\n",
         {"node \"floor\" is defined in a.y3d and again in b.y3d; the player uses the first for "
          "both"}},
        {"file a.y3d\nbox-shape s\n  size 1 1 1\nfile b.y3d\nsphere-shape s\n  size 1\n",
         {"shape \"s\" is defined in a.y3d and again in b.y3d; the player uses the first for "
          "both"}},
        {"file a.y3d\nmesh m\nmesh m\n",
         {"mesh \"m\" is defined twice in a.y3d; the player uses the first for both"}},
        {"file a.y3d\nmaterial paint\nfile b.y3d\nmaterial paint\nfile c.y3d\nmaterial paint\n",
         {"material \"paint\" is defined in a.y3d and again in b.y3d; the player uses the first "
          "for both",
          "material \"paint\" is defined in a.y3d and again in c.y3d; the player uses the first "
          "for both"}},
        {"file a.y3d\nscene level\nfile b.y3d\nrecord scene level\n",
         {"scene \"level\" is defined in a.y3d and again in b.y3d; the player uses the first for "
          "both"}},
        {"file a.y3d\nrecord 77 blob\nfile b.y3d\nrecord 77 blob\n",
         {"record of kind 77 \"blob\" is defined in a.y3d and again in b.y3d; the player uses "
          "the first for both"}},
        // A node and its body share a name on purpose: different lookups never collide.
        {"file a.y3d\ngroup crate\nphysics-node crate\nfile b.y3d\nmesh crate\n", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        Mox::Y3DFolderSpec folder;
        std::string error;
        ASSERT_TRUE(Mox::Y3DParseDescription(c.description, Dir(), folder, error)) << error;
        EXPECT_EQ(Mox::Y3DDoubleDefinitions(folder), c.warnings);
    }
}

TEST_F(Y3DNameCheckTest, TheCommandWarnsOfANameDefinedTwice)
{
    EXPECT_EQ(CommandWarnings("levels.txt", "file level1.y3d\n"
                                            "group floor\n"
                                            "file level2.y3d\n"
                                            "group floor\n"),
              "y3dwrite: warning: " + Dir() +
                  "/levels.txt: node \"floor\" is defined in level1.y3d and again in "
                  "level2.y3d; the player uses the first for both\n");
    EXPECT_TRUE(std::filesystem::is_regular_file(Dir() + "/out/level2.y3d"));
}

TEST_F(Y3DNameCheckTest, TheCommandWarnsAndStillWritesTheFiles)
{
    EXPECT_EQ(CommandWarnings("level.txt", "file level.y3d\n"
                                           "material paint\n"
                                           "  base tiles\n"),
              "y3dwrite: warning: " + Dir() +
                  "/level.txt: line 3: \"paint\" uses texture \"tiles\", which nothing in "
                  "the description defines\n");
    EXPECT_TRUE(std::filesystem::is_regular_file(Dir() + "/out/level.y3d"));
}

} // namespace
