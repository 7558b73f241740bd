/*
 * Turns the text of a headless input file into events. ParseInputScript cuts the text into lines,
 * SplitWords cuts each line into words up to a comment, and ParseCommand matches the first word
 * against the commands, using ReadPoints, ReadDouble and ReadFrameCount for the numbers. A line
 * that does not parse becomes a diagnostic with its 1-based line number, and the other lines still
 * yield events in file order. LoadInputScript returns false only when the file cannot be read; bad
 * lines are printed but do not make it fail.
 */
#include "app/headless/InputScript.h"
#include "foundation/ReadTextFile.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Mox {

namespace {

// Splits on spaces, tabs, CR, VT and FF, so the trailing \r of a CRLF file never joins the last
// word. A '#' starts a comment only at the beginning of a word, so "a#b" stays one word. For
// example, "touch up # done" gives "touch" and "up".
std::vector<std::string> SplitWords(const std::string& line)
{
    std::vector<std::string> words;
    size_t position = 0;
    while (position < line.size())
    {
        const size_t start = line.find_first_not_of(" \t\r\v\f", position);
        if (start == std::string::npos || line[start] == '#')
            break;
        size_t end = line.find_first_of(" \t\r\v\f", start);
        if (end == std::string::npos)
            end = line.size();
        words.push_back(line.substr(start, end - start));
        position = end;
    }
    return words;
}

// from_chars must consume the whole word, so "1.5x" fails. It reads "-0.5" and "1e-3" but not a
// leading '+' or spaces. "inf" and "nan" parse but are rejected by isfinite, and out-of-range
// values fail through ec.
bool ReadDouble(const std::string& word, double& value)
{
    const char* end = word.data() + word.size();
    const std::from_chars_result result = std::from_chars(word.data(), end, value);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// Unsigned from_chars rejects a minus sign, and a count above 4294967295 fails as out of range.
bool ReadFrameCount(const std::string& word, uint32_t& value)
{
    const char* end = word.data() + word.size();
    const std::from_chars_result result = std::from_chars(word.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

// Reads words[first...] as x, y pairs; the message says what went wrong.
bool ReadPoints(const std::vector<std::string>& words, size_t first, std::vector<float>& points,
                std::string& message)
{
    // Counts the words after the subcommand. "touch down 1 2 3" leaves three, an odd number, so it
    // fails before any number is read. A bare "touch up" leaves zero, which passes.
    if ((words.size() - first) % 2 != 0)
    {
        message = "touch points come in x y pairs";
        return false;
    }
    for (size_t index = first; index < words.size(); ++index)
    {
        double value = 0;
        // Checked as a float too: a finite double can still overflow one.
        if (!ReadDouble(words[index], value) || !std::isfinite(float(value)))
        {
            message = "\"" + words[index] + "\" is not a coordinate";
            return false;
        }
        points.push_back(float(value));
    }
    return true;
}

// Fills event from the words of one line; false with a message when they do not read.
bool ParseCommand(const std::vector<std::string>& words, InputEvent& event, std::string& message)
{
    using Kind = InputEvent::Kind;
    const std::string& command = words[0];
    struct Plain
    {
        const char* word;
        const char* second; // null for one-word commands
        Kind kind;
    };
    // Two-word rows must match both words. A row whose second word differs is skipped so the next
    // "dashboard" row can try. Only when no row matches does the dashboard message below report
    // the line.
    static const Plain kPlain[] = {
        {"resign", nullptr, Kind::Resign},
        {"activate", nullptr, Kind::Activate},
        {"quit", nullptr, Kind::Quit},
        {"dashboard", "open", Kind::DashboardOpen},
        {"dashboard", "close", Kind::DashboardClose},
    };
    for (const Plain& plain : kPlain)
    {
        if (command != plain.word)
            continue;
        const size_t wordCount = plain.second ? 2 : 1;
        if (plain.second && (words.size() < 2 || words[1] != plain.second))
            continue;
        // Extra words fail the line: "quit now" gives: unexpected "now" after quit.
        // words[wordCount] exists here because words is longer than wordCount.
        if (words.size() != wordCount)
        {
            message = "unexpected \"" + words[wordCount] + "\" after " + command;
            return false;
        }
        event.kind = plain.kind;
        return true;
    }
    if (command == "dashboard")
    {
        message = "dashboard takes open or close";
        return false;
    }
    if (command == "frames")
    {
        event.kind = Kind::Frames;
        if (words.size() != 2 || !ReadFrameCount(words[1], event.frames))
        {
            message = "frames takes one whole number of frames";
            return false;
        }
        return true;
    }
    if (command == "touch")
    {
        if (words.size() < 2)
        {
            message = "touch takes down, move or up and the points";
            return false;
        }
        if (words[1] == "down")
            event.kind = Kind::TouchDown;
        else if (words[1] == "move")
            event.kind = Kind::TouchMove;
        else if (words[1] == "up")
            event.kind = Kind::TouchUp;
        else
        {
            message = "touch takes down, move or up, not \"" + words[1] + "\"";
            return false;
        }
        if (!ReadPoints(words, 2, event.points, message))
            return false;
        if (event.points.empty() && event.kind != Kind::TouchUp)
        {
            message = "touch " + words[1] + " needs at least one point";
            return false;
        }
        return true;
    }
    if (command == "accel")
    {
        event.kind = Kind::Accelerometer;
        if (words.size() != 4 || !ReadDouble(words[1], event.accel[0]) ||
            !ReadDouble(words[2], event.accel[1]) || !ReadDouble(words[3], event.accel[2]))
        {
            message = "accel takes three numbers: x y z";
            return false;
        }
        return true;
    }
    if (command == "screenshot")
    {
        event.kind = Kind::Screenshot;
        if (words.size() != 2)
        {
            message = "screenshot takes one path without spaces";
            return false;
        }
        event.path = words[1];
        return true;
    }
    message = "unknown command \"" + command + "\"";
    return false;
}

} // namespace

std::vector<InputEvent> ParseInputScript(const std::string& text,
                                         std::vector<InputDiagnostic>& diagnostics)
{
    std::vector<InputEvent> events;
    unsigned lineNumber = 0;
    size_t lineStart = 0;
    while (lineStart < text.size())
    {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        ++lineNumber;
        const std::vector<std::string> words =
            SplitWords(text.substr(lineStart, lineEnd - lineStart));
        // Moves past the newline before the empty-line check, so skipped lines still advance. A
        // final line without '\n' sets lineStart to text.size()+1 and ends the loop. A trailing
        // '\n' adds no extra line.
        lineStart = lineEnd + 1;
        if (words.empty())
            continue;

        // A new event for each line, so points or a path from an earlier line never carry over.
        InputEvent event;
        event.line = lineNumber;
        std::string message;
        if (ParseCommand(words, event, message))
            events.push_back(std::move(event));
        else
            diagnostics.push_back({lineNumber, message});
    }
    return events;
}

bool LoadInputScript(const std::string& path, std::vector<InputEvent>& events)
{
    std::string text;
    int error = 0;
    const ReadTextResult result = ReadTextFile(path, text, error);
    // Each read failure prints one line and returns false without touching events.
    if (result == ReadTextResult::CannotOpen)
    {
        std::fprintf(stderr, "cannot open input file %s: %s\n", path.c_str(), std::strerror(error));
        return false;
    }
    if (result == ReadTextResult::CannotRead)
    {
        std::fprintf(stderr, "cannot read input file %s: %s\n", path.c_str(), std::strerror(error));
        return false;
    }
    if (result == ReadTextResult::NotRegularFile)
    {
        std::fprintf(stderr, "input file %s is not a regular file\n", path.c_str());
        return false;
    }

    std::vector<InputDiagnostic> diagnostics;
    events = ParseInputScript(text, diagnostics);
    for (const InputDiagnostic& diagnostic : diagnostics)
        std::fprintf(stderr, "%s:%u: %s\n", path.c_str(), diagnostic.line,
                     diagnostic.message.c_str());
    return true;
}

} // namespace Mox
