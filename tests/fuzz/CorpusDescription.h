#pragma once
// The command line and line loop of the seed writers that mox_add_fuzzer runs as
// "WRITER DESCRIPTION FOLDER": each line of the description that is not blank and whose
// first word does not start with '#' describes seeds to write into FOLDER.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace MoxFuzz {

// Calls writeLine(folder, line) for each describing line and answers the writer's exit
// status: 2 on a wrong command line, 1 after naming the first line writeLine refused.
template <typename WriteLine> int WriteCorpus(int argc, char** argv, WriteLine writeLine)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s DESCRIPTION OUT_FOLDER\n", argv[0]);
        return 2;
    }
    std::ifstream description(argv[1]);
    if (!description)
    {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string folder = argv[2];
    std::string line;
    int lineNumber = 0;
    while (std::getline(description, line))
    {
        ++lineNumber;
        std::istringstream words(line);
        std::string firstWord;
        if (!(words >> firstWord) || firstWord[0] == '#')
            continue;
        if (!writeLine(folder, line))
        {
            std::fprintf(stderr, "%s:%d: cannot write this seed\n", argv[1], lineNumber);
            return 1;
        }
    }
    return 0;
}

} // namespace MoxFuzz
