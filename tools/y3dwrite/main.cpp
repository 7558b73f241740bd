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

namespace {

const char kUsage[] =
    "usage: y3dwrite [--scramble-seed N] [--index] DESCRIPTION OUTPUT_FOLDER\n"
    "Writes the scene files (.y3d) that DESCRIPTION lists into OUTPUT_FOLDER.\n"
    "  --scramble-seed N  seed for scrambled records (decimal or 0x hex, 32-bit);\n"
    "                     the default is the engine's, 0x53443359\n"
    "  --index            also write out.indx listing every file, as the line \"index\" does\n"
    "  --help             this text\n"
    "DESCRIPTION \"-\" reads standard input. The format is in docs/scene-description.md.\n";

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
    std::string descriptionPath;
    std::string outputFolder;
    int positional = 0;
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
        else if (positional == 0)
        {
            descriptionPath = word;
            ++positional;
        }
        else if (positional == 1)
        {
            outputFolder = word;
            ++positional;
        }
        else
            return Fail(std::string("too many arguments\n") + kUsage);
    }
    if (positional != 2)
        return Fail(std::string("needs a description and an output folder\n") + kUsage);

    std::string text;
    std::string baseFolder = ".";
    if (descriptionPath == "-")
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    else
    {
        std::ifstream in(descriptionPath, std::ios::binary);
        if (!in)
            return Fail("cannot read " + descriptionPath);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const std::filesystem::path parent = std::filesystem::path(descriptionPath).parent_path();
        if (!parent.empty())
            baseFolder = parent.string();
    }

    Mox::Y3DFolderSpec folder;
    std::string error;
    if (!Mox::Y3DParseDescription(text, baseFolder, folder, error))
        return Fail(descriptionPath + ": " + error);
    // A name nothing defines is how a level loses a texture or a crate without a word at
    // build time: said here, at its line. The files are written all the same, as the
    // player plays such a level, without the missing record.
    for (const std::string& warning : Mox::Y3DUndefinedNames(folder))
        std::fprintf(stderr, "y3dwrite: warning: %s: %s\n", descriptionPath.c_str(),
                     warning.c_str());
    // Names are shared by every scene file of a game: a second record of a name is never
    // read, and a level that meant its own gets another file's.
    for (const std::string& warning : Mox::Y3DDoubleDefinitions(folder))
        std::fprintf(stderr, "y3dwrite: warning: %s: %s\n", descriptionPath.c_str(),
                     warning.c_str());
    // What the player loads without a word and leaves out.
    for (const auto& check : {Mox::Y3DDroppedConstraints, Mox::Y3DUndrawnSubmeshes})
        for (const std::string& warning : check(folder))
            std::fprintf(stderr, "y3dwrite: warning: %s: %s\n", descriptionPath.c_str(),
                         warning.c_str());
    folder.writeIndex = folder.writeIndex || index;
    if (!Mox::Y3DWriter(seed).WriteFolder(folder, outputFolder, error))
        return Fail(error);
    return 0;
}
