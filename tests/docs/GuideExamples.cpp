/*
 * Turns the guide's markdown into runnable examples and checks their runs. FencedBlocks splits a
 * text into fenced blocks. ReadExamples walks those blocks in order: it starts an Example at each
 * "lua example" block, applies that block's settings through ReadSetting, and pairs later input
 * and output blocks with the last example; any misplaced block is written to `problems`.
 * OutputDifference and MainScript prepare and judge a single run.
 */
#include "docs/GuideExamples.h"

#include <algorithm>
#include <regex>
#include <sstream>

namespace Mox::GuideExamples {

namespace {

// `line` is the 1-based line of the opening fence. Every body line gets a "\n", even a last line
// that had none in the text.
struct FencedBlock
{
    int line = 0;
    std::vector<std::string> info; // the words after the opening fence
    std::string body;
};

std::vector<std::string> Words(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<std::string> words;
    std::string word;
    while (stream >> word)
        words.push_back(word);
    return words;
}

// On a line shorter than three characters, compare sees the whole line, so that line is not a
// fence. An indented fence is not one either.
bool IsFence(const std::string& line)
{
    return line.compare(0, 3, "```") == 0;
}

// `open` points into `blocks`. A push only happens while no block is open, so the pointer is never
// held across a push. Any fence closes the open block, whatever its words. Text outside blocks is
// dropped, and an unclosed block keeps the body read so far.
std::vector<FencedBlock> FencedBlocks(const std::string& text)
{
    std::vector<FencedBlock> blocks;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    FencedBlock* open = nullptr;
    while (std::getline(lines, line))
    {
        ++number;
        if (!IsFence(line))
        {
            if (open)
                open->body += line + "\n";
            continue;
        }
        if (open)
        {
            open = nullptr;
            continue;
        }
        blocks.push_back({number, Words(line.substr(3)), ""});
        open = &blocks.back();
    }
    return blocks;
}

// Reads "frames=N", "runs=N", "screenshot=NAME.png" and "game=NAME"; false on anything else.
bool ReadSetting(const std::string& word, Example& example)
{
    // regex_match must cover the whole word. "runs=0", "runs=10" and a seven-digit frame count are
    // all unknown settings.
    static const std::regex frames("frames=([0-9]{1,6})");
    static const std::regex runs("runs=([1-9])");
    static const std::regex screenshot("screenshot=([A-Za-z0-9_-]+\\.png)");
    static const std::regex game("game=([a-z]+)");
    std::smatch match;
    if (std::regex_match(word, match, frames))
    {
        example.hasFrames = true;
        example.frames = unsigned(std::stoul(match[1].str()));
        return true;
    }
    if (std::regex_match(word, match, runs))
    {
        example.runs = unsigned(std::stoul(match[1].str()));
        return true;
    }
    if (std::regex_match(word, match, screenshot))
    {
        example.screenshot = match[1].str();
        return true;
    }
    if (std::regex_match(word, match, game))
    {
        example.game = match[1].str();
        return true;
    }
    return false;
}

} // namespace

std::vector<Example> ReadExamples(const std::string& file, const std::string& text,
                                  std::vector<std::string>& problems)
{
    std::vector<Example> examples;
    // Input leaves this true, because output is still due. Output clears it, so a second output
    // block is a problem.
    bool waiting = false; // the last example has no output yet
    auto problem = [&](int line, const std::string& what) {
        problems.push_back(file + ":" + std::to_string(line) + ": " + what);
    };
    for (const FencedBlock& block : FencedBlocks(text))
    {
        const std::vector<std::string>& info = block.info;
        const std::string kind = info.empty() ? "" : info[0];
        if (kind == "lua" && info.size() > 1 && info[1] == "example")
        {
            // A missing output is reported at the earlier example's line, not at the new one.
            if (waiting)
                problem(examples.back().line, "an example without an output block");
            Example example;
            example.file = file;
            example.line = block.line;
            example.lua = block.body;
            // Settings start at the third word, after "lua" and "example".
            for (size_t word = 2; word < info.size(); ++word)
                if (!ReadSetting(info[word], example))
                    problem(block.line, "unknown example setting \"" + info[word] + "\"");
            examples.push_back(example);
            waiting = true;
        }
        else if (kind == "input" || kind == "output")
        {
            if (!waiting)
            {
                problem(block.line, "an " + kind + " block without an example above it");
                continue;
            }
            (kind == "input" ? examples.back().input : examples.back().output) = block.body;
            // An input block coming after the output finds `waiting` false and is reported.
            waiting = kind == "input";
        }
    }
    // `waiting` is only true after a push, so back() has an example here.
    if (waiting)
        problem(examples.back().line, "an example without an output block");
    return examples;
}

std::string OutputDifference(const std::string& expected, const std::string& printed)
{
    // Lines keep their newline, so that a text that stops short of its last newline does
    // not read as equal to one that ends the line.
    auto lines = [](const std::string& text) {
        std::vector<std::string> split;
        for (size_t start = 0; start < text.size();)
        {
            // When no newline is left, find gives npos and min gives size-1, so the line runs to
            // the end. For "a\nb" this yields "a\n" and then "b". Empty text gives no lines.
            const size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
            split.push_back(text.substr(start, end - start));
            start = end;
        }
        return split;
    };
    auto shown = [](const std::vector<std::string>& side, size_t at) {
        if (at >= side.size())
            return std::string("(nothing)");
        const std::string& line = side[at];
        // Split lines always hold at least one character, so back() has one to read.
        return line.back() == '\n' ? "\"" + line.substr(0, line.size() - 1) + "\""
                                   : "\"" + line + "\" without its newline";
    };
    const std::vector<std::string> said = lines(expected);
    const std::vector<std::string> ran = lines(printed);
    for (size_t at = 0; at < std::max(said.size(), ran.size()); ++at)
        if (at >= said.size() || at >= ran.size() || said[at] != ran[at])
            return "line " + std::to_string(at + 1) + ": the guide says " + shown(said, at) +
                   " but the run printed " + shown(ran, at);
    return "";
}

std::string MainScript(const std::string& lua)
{
    auto defines = [&](const std::string& name) {
        // Only a definition starting a line counts. "local function init(" or an indented one does
        // not.
        return std::regex_search(lua, std::regex("(^|\n)function " + name + "\\("));
    };
    // With none of the three defined, "print(1)\n" becomes the body of init. The body always ends
    // in "\n" from FencedBlocks, so "end" starts its own line.
    if (!defines("init") && !defines("update") && !defines("release"))
        return "function init()\n" + lua + "end\nfunction update() end\nfunction release() end\n";
    std::string script = lua;
    for (const char* name : {"init", "update", "release"})
        if (!defines(name))
            script += std::string("function ") + name + "() end\n";
    return script;
}

} // namespace Mox::GuideExamples
