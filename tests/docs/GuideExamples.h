#pragma once
// The examples of the game authors' guide that state a result, read from its markdown.
// The convention, for authors of docs/:
//
//   ```lua example [frames=N] [screenshot=NAME.png] [runs=N] [game=NAME]
//   ...a Lua example...
//   ```
//   ```input                        (optional: the run's --input file)
//   frames 60
//   ```
//   ```output
//   ...every line the run prints, in order...
//   ```
//
// A fenced block whose info string is "lua example" is an example; the first "output"
// block after it (text and other blocks may come between) states what it prints, and an
// "input" block between the two is its input file. Markdown renderers show the first word
// of an info string as the language and ignore the rest, so readers see plain Lua.
#include <string>
#include <vector>

namespace Mox::GuideExamples {

struct Example
{
    std::string file; // the markdown file's name, e.g. "script-reference.md"
    int line = 0;     // the line of the example's opening fence
    std::string lua;
    std::string input; // empty: no input file
    std::string output;
    bool hasFrames = false;
    unsigned frames = 0;
    std::string screenshot;       // a file name; empty: no --screenshot
    unsigned runs = 1;            // played this many times in a row, with one documents folder
    std::string game = "starter"; // played on the level of games/GAME/GAME.txt
};

// The examples of one markdown text. A misplaced or unreadable block (an example without
// an output, an output or input without an example, an unknown setting) is a `problems`
// line naming the file and line.
std::vector<Example> ReadExamples(const std::string& file, const std::string& text,
                                  std::vector<std::string>& problems);

// Where a run's `printed` text departs from an example's `expected` output block, line by
// line: "" when the two are equal, else the first line that differs, numbered from 1, as
// `line N: the guide says "..." but the run printed "..."` (a line one side lacks reads
// (nothing), and a last line without its newline is a line of its own that differs).
std::string OutputDifference(const std::string& expected, const std::string& printed);

// The main script an example runs as: the example itself when it defines any of the
// global functions init, update and release, the others added empty; else an init that
// runs it.
std::string MainScript(const std::string& lua);

} // namespace Mox::GuideExamples
