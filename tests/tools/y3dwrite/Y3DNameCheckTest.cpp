/*
 * Tests the name checks of Y3DNameCheck on parsed descriptions, then runs the y3dwrite command
 * itself to see how it prints them. Y3DUndefinedNames reports each use of a name that no record of
 * the needed kind defines. Y3DDoubleDefinitions reports each later definition of a name within one
 * lookup. Both point at the line of that later use or definition. The command tests write
 * descriptions into the fixture's folder and send the written files to out/. They then compare
 * what the command prints on its error stream and its exit status.
 */
#include "support/MediaFolderFixture.h"

#include "y3dwrite/Y3DDescription.h"
#include "y3dwrite/Y3DNameCheck.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace {

class Y3DNameCheckTest : public Mox::TestSupport::MediaFolder
{
protected:
    // Returns only the undefined-name messages. A parse failure is recorded with EXPECT_TRUE,
    // since ASSERT cannot be used in a function that returns a value, and the check still runs on
    // what was filled in.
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
        return CommandWarnings({{name, text}});
    }

    // The same for several descriptions given to one run, in order; `status` is the
    // command's exit status.
    std::string CommandWarnings(const std::vector<std::pair<std::string, std::string>>& files,
                                int status = 0)
    {
        // The descriptions follow --index on the command line in the order given, and the out
        // folder comes last.
        std::string command = std::string(Y3DWRITE_COMMAND) + " --index";
        for (const auto& [name, text] : files)
        {
            const std::string description = Dir() + "/" + name;
            // Names such as levels/seg1.txt need their folder made before the description is
            // written there.
            std::filesystem::create_directories(std::filesystem::path(description).parent_path());
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before the command runs.
            std::ofstream(description) << text;
            command += " " + description;
        }
        const std::string warnings = Dir() + "/warnings.txt";
        // Only the error stream is sent to warnings.txt, through the shell's 2> redirect; standard
        // output is left alone.
        command += " " + Dir() + "/out 2>" + warnings;
        const int result = std::system(command.c_str());
        // A command ended by a signal has no exit status, so it counts as -1 and fails against any
        // expected status.
        EXPECT_EQ(WIFEXITED(result) ? WEXITSTATUS(result) : -1, status) << command;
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
    // In kComplete, a.y3d uses texture tiles, node lamp and physics node body, which only b.y3d
    // defines. lamp is defined by a raw "record group" line. So the check looks across files, and
    // it counts raw records of a kind as definitions.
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
        // kComplete has 24 lines, so each appended case's record line is 25 and the line using the
        // name is 26, the line every message gives. The case goes into b.y3d, the last file. The
        // last case names paint, a material, where a mesh is needed, and gets the same message as
        // a name never defined.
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
    // Each message points at the later definition and names the earlier one's file. Groups and
    // geometry share one lookup for nodes, as box and sphere shapes do for shapes. A third
    // material is compared with the first, the one the player uses. Scripts are each compared with
    // the one just before, as the later one runs. A raw record line counts like a typed one. A
    // node, a body and a mesh sharing one name give nothing.
    const Case cases[] = {
        {kComplete, {}},
        {"file level1.y3d\ngroup floor\nfile level2.y3d\ngroup floor\n",
         {"line 4: node \"floor\" is defined in level1.y3d and again in level2.y3d; the player "
          "uses the first for both"}},
        // One lookup finds every kind of node, and every kind of shape.
        {"file a.y3d\ngroup floor\nfile b.y3d\ngeometry floor\n",
         {"line 4: node \"floor\" is defined in a.y3d and again in b.y3d; the player uses the "
          "first for both"}},
        {"file a.y3d\nbox-shape s\n  size 1 1 1\nfile b.y3d\nsphere-shape s\n  size 1\n",
         {"line 5: shape \"s\" is defined in a.y3d and again in b.y3d; the player uses the first "
          "for both"}},
        {"file a.y3d\nmesh m\nmesh m\n",
         {"line 3: mesh \"m\" is defined twice in a.y3d; the player uses the first for both"}},
        {"file a.y3d\nmaterial paint\nfile b.y3d\nmaterial paint\nfile c.y3d\nmaterial paint\n",
         {"line 4: material \"paint\" is defined in a.y3d and again in b.y3d; the player uses "
          "the first for both",
          "line 6: material \"paint\" is defined in a.y3d and again in c.y3d; the player uses "
          "the first for both"}},
        {"file a.y3d\nscene level\nfile b.y3d\nrecord scene level\n",
         {"line 4: scene \"level\" is defined in a.y3d and again in b.y3d; the player uses the "
          "first for both"}},
        {"file a.y3d\nrecord 77 blob\nfile b.y3d\nrecord 77 blob\n",
         {"line 4: record of kind 77 \"blob\" is defined in a.y3d and again in b.y3d; the "
          "player uses the first for both"}},
        // Of two script records the player runs the one it reads last.
        {"file a.y3d\nscript main plain\n  text x\nfile b.y3d\nscript main\n  text y\n"
         "file c.y3d\nscript main\n  text z\n",
         {"line 5: script \"main\" is defined in a.y3d and again in b.y3d; the player runs the "
          "later one",
          "line 8: script \"main\" is defined in b.y3d and again in c.y3d; the player runs the "
          "later one"}},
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
    // Each message printed by the command starts with "y3dwrite: warning: " and the description's
    // full path.
    EXPECT_EQ(CommandWarnings("levels.txt", "file level1.y3d\n"
                                            "group floor\n"
                                            "file level2.y3d\n"
                                            "group floor\n"),
              "y3dwrite: warning: " + Dir() +
                  "/levels.txt: line 4: node \"floor\" is defined in level1.y3d and again in "
                  "level2.y3d; the player uses the first for both\n");
    // A warning does not stop the run: the second file is still written, and the exit status is
    // the default 0 that CommandWarnings checks.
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

// One game of several descriptions in one run: names are checked across all of them,
// each warning names its description and line, and out.indx lists every file.
TEST_F(Y3DNameCheckTest, SeveralDescriptionsMakeOneGame)
{
    // tiles is defined only in common.txt, yet seg1 gets no message for it, since names are
    // checked across every description in the run.
    const std::string printed = CommandWarnings({{"common.txt", "file common.y3d\n"
                                                                "texture tiles\n"
                                                                "  solid 1 1 0xFFFFFFFF\n"
                                                                "font hud\n"
                                                                "  glyph 65 1 1 1 0 1\n"},
                                                 {"levels/seg1.txt", "file seg1.y3d\n"
                                                                     "scene seg1\n"
                                                                     "  child floor\n"
                                                                     "group floor\n"
                                                                     "material paint\n"
                                                                     "  base tiles\n"
                                                                     "  lightmap shade\n"},
                                                 {"levels/seg2.txt", "# the second piece\n"
                                                                     "file seg2.y3d\n"
                                                                     "scene seg2\n"
                                                                     "  child floor\n"
                                                                     "group floor\n"}});
    EXPECT_EQ(printed, "y3dwrite: warning: " + Dir() +
                           "/levels/seg1.txt: line 7: \"paint\" uses texture \"shade\", which "
                           "nothing in the description defines\n"
                           "y3dwrite: warning: " +
                           Dir() +
                           "/levels/seg2.txt: line 5: node \"floor\" is defined in seg1.y3d and "
                           "again in seg2.y3d; the player uses the first for both\n");
    Mox::Y3DFile index(nullptr);
    index.SetMediaPath(Mox::CString((Dir() + "/out").c_str()), false);
    // The index lists the files in the order the descriptions gave them.
    EXPECT_EQ(FileNames(index), (std::vector<std::string>{"common.y3d", "seg1.y3d", "seg2.y3d"}));

    // A file that two descriptions start would be written twice, the second over the first.
    const std::string refused = CommandWarnings(
        {{"a.txt", "file same.y3d\ngroup a\n"}, {"b.txt", "\nfile same.y3d\ngroup b\n"}}, 1);
    EXPECT_EQ(refused, "y3dwrite: " + Dir() +
                           "/b.txt: line 2: file \"same.y3d\" is started a "
                           "second time (first at " +
                           Dir() + "/a.txt line 1): give each file one block\n");
    // A description's records go to its own files: one without a file line of its own
    // does not add to the last file of the one before.
    const std::string noFile =
        CommandWarnings({{"a.txt", "file one.y3d\ngroup a\n"}, {"b.txt", "group b\n"}}, 1);
    EXPECT_EQ(noFile, "y3dwrite: " + Dir() + "/b.txt: line 1: group before any file line\n");
}

} // namespace
