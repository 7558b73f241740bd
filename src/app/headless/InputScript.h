#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Mox {

// The input file of a headless run: what happens, in order, one command per line.
// Words are separated by spaces or tabs; a word starting with "#" begins a comment
// that runs to the end of the line; blank lines are skipped. Numbers are plain
// decimals ("12", "-0.5", "1e-3") and must be finite.
//
//   frames N                  run N frames (a whole number, 0 or more)
//   touch down X Y [X Y ...]  touches of the message, in the view's portrait
//   touch move X Y [X Y ...]  coordinates (pixels, origin top-left); at least one point
//   touch up [X Y ...]        the fingers still held after the lift; none when the
//                             last finger lifts
//   accel X Y Z               the device held at this reading, in g, until the next
//                             accel line: a reading now and one each 1/30 s
//   resign                    the application resigns active
//   activate                  the application becomes active
//   dashboard open            the social client's dashboard opens, as by a script
//   dashboard close           the player closes the dashboard
//   screenshot PATH           write what the player sees as PNG (one word, no spaces)
//   quit                      terminate
//
// A line that does not read is reported with its number and left out; the rest of the
// file still runs.
struct InputEvent
{
    enum class Kind
    {
        Frames,
        TouchDown,
        TouchMove,
        TouchUp,
        Accelerometer,
        Resign,
        Activate,
        DashboardOpen,
        DashboardClose,
        Screenshot,
        Quit,
    };

    Kind kind = Kind::Quit;
    unsigned line = 0;         // 1-based line of the file
    uint32_t frames = 0;       // Frames
    std::vector<float> points; // touches: x, y pairs
    double accel[3] = {0, 0, 0};
    std::string path; // Screenshot
};

// A line of the input file that was left out, and why.
struct InputDiagnostic
{
    unsigned line;
    std::string message;
};

// Reads the commands of text; bad lines go to diagnostics instead.
std::vector<InputEvent> ParseInputScript(const std::string& text,
                                         std::vector<InputDiagnostic>& diagnostics);

// Reads the file at path into events, printing each bad line to standard error as
// "PATH:LINE: message". False after one line on standard error when the file cannot
// be read.
bool LoadInputScript(const std::string& path, std::vector<InputEvent>& events);

} // namespace Mox
