#include "y3dwrite/Y3DDescription.h"
#include "y3dwrite/Y3DLoadCheck.h"
#include "y3dwrite/Y3DNameCheck.h"
#include "y3dwrite/Y3DWriter.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: y3dwrite [--scramble-seed N] [--index] DESCRIPTION... OUTPUT_FOLDER\n"
    "Writes the scene files (.y3d) that the DESCRIPTIONs list into OUTPUT_FOLDER.\n"
    "Several descriptions make one game: their names are checked together, and out.indx\n"
    "lists the files of all of them, in the order given.\n"
    "  --scramble-seed N  seed for scrambled records (decimal or 0x hex, 32-bit);\n"
    "                     the default is the engine's, 0x53443359\n"
    "  --index            also write out.indx listing every file, as the line \"index\" does\n"
    "  --help             this text\n"
    "A DESCRIPTION \"-\" reads standard input. The format is in docs/scene-description.md.\n";

int Fail(const std::string& message)
{
    std::fprintf(stderr, "y3dwrite: %s\n", message.c_str());
    return 1;
}

bool ParseSeed(const char* text, uint32_t& seed)
{
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = hex ? text + 2 : text;
    // strtoull would take a sign or blanks of its own.
    const unsigned char first = static_cast<unsigned char>(digits[0]);
    if (hex ? !std::isxdigit(first) : !std::isdigit(first))
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(digits, &end, hex ? 16 : 10);
    if (errno != 0 || *end != '\0' || value > 0xFFFFFFFFull)
        return false;
    seed = uint32_t(value);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    uint32_t seed = Mox::kDefaultScrambleSeed;
    bool index = false;
    std::vector<std::string> positionals;
    for (int at = 1; at < argc; ++at)
    {
        const std::string word = argv[at];
        if (word == "--help")
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (word == "--index")
            index = true;
        else if (word == "--scramble-seed")
        {
            if (at + 1 >= argc || !ParseSeed(argv[at + 1], seed))
                return Fail("--scramble-seed needs a 32-bit number");
            ++at;
        }
        else if (word.size() > 2 && word.compare(0, 2, "--") == 0)
            return Fail("unknown option " + word + "\n" + kUsage);
        else
            positionals.push_back(word);
    }
    if (positionals.size() < 2)
        return Fail(std::string("needs a description and an output folder\n") + kUsage);
    const std::string outputFolder = positionals.back();
    positionals.pop_back();

    // One folder plan from every description, in order: the game's names are shared by
    // all its scene files, and one index lists them all.
    Mox::Y3DFolderSpec folder;
    bool readStandardInput = false;
    for (const std::string& descriptionPath : positionals)
    {
        std::string text;
        std::string baseFolder = ".";
        if (descriptionPath == "-")
        {
            if (readStandardInput)
                return Fail("standard input (\"-\") can be read once only");
            readStandardInput = true;
            text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        }
        else
        {
            std::ifstream in(descriptionPath, std::ios::binary);
            if (!in)
                return Fail("cannot read " + descriptionPath);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            const std::filesystem::path parent =
                std::filesystem::path(descriptionPath).parent_path();
            if (!parent.empty())
                baseFolder = parent.string();
        }
        std::string error;
        if (!Mox::Y3DParseDescription(text, baseFolder, folder, error, descriptionPath))
            return Fail(descriptionPath + ": " + error);
    }
    // Each warning names its description and line. The files are written all the same, as
    // the player plays such a level, without what the warning names.
    // A name nothing defines is how a level loses a texture or a crate without a word at
    // build time. Names are shared by every scene file of a game: a second record of a
    // name is never read (of scripts, the first), and a level that meant its own gets
    // another file's. The rest is what the player loads without a word and leaves out.
    for (const auto& check :
         {Mox::Y3DUndefinedNames, Mox::Y3DDoubleDefinitions, Mox::Y3DDroppedConstraints,
          Mox::Y3DUndrawnSubmeshes, Mox::Y3DDroppedShapePositions, Mox::Y3DPhysicsNodesOfTwoScenes})
        for (const std::string& warning : check(folder))
            std::fprintf(stderr, "y3dwrite: warning: %s\n", warning.c_str());
    for (const std::string& warning : folder.warnings)
        std::fprintf(stderr, "y3dwrite: warning: %s\n", warning.c_str());
    folder.writeIndex = folder.writeIndex || index;
    std::string error;
    if (!Mox::Y3DWriter(seed).WriteFolder(folder, outputFolder, error))
        return Fail(error);
    return 0;
}
