/*
 * Reads the player's command line into PlayerOptions, builds its usage text and picks the default
 * documents folder. ParsePlayerOptions walks the words once: a bare word is the game folder, the
 * two flags set booleans, every other option takes a value after '=' or in the next word, and
 * numbers pass through ParseUnsigned and ParseSize with their limits. The first problem ends the
 * walk with a message and PlayerCommand::Error, so later words are never read; --help returns Help
 * when it comes before any such problem.
 */
#include "app/PlayerOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace Mox {

namespace {

// A whole number from 0 to max: decimal, or hexadecimal after "0x" when hex is allowed.
bool ParseUnsigned(const std::string& text, bool hex, uint64_t max, uint64_t& value)
{
    // Hex needs something after the prefix: "0x1F" reads the digits "1F" in base 16, while "0x"
    // alone stays decimal text and fails the digit check below.
    const bool isHex =
        hex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = isHex ? text.substr(2) : text;
    // Only digits pass, so blanks, "+" and "-" are refused before strtoull, which would otherwise
    // skip blanks and accept a sign, turning "-1" into a huge value.
    if (digits.empty() || digits.find_first_not_of(isHex ? "0123456789abcdefABCDEF"
                                                         : "0123456789") != std::string::npos)
        return false;
    // strtoull sets errno only on failure, so it is cleared first.
    errno = 0;
    const unsigned long long parsed = std::strtoull(digits.c_str(), nullptr, isHex ? 16 : 10);
    // More than 64 bits gives ERANGE; below that, max still bounds the value: 4294967296 fails for
    // a 32-bit option.
    if (errno == ERANGE || parsed > max)
        return false;
    value = parsed;
    return true;
}

bool ParseSize(const std::string& text, int& width, int& height)
{
    // Large enough for any screen, small enough that width * height * 4 never wraps.
    constexpr uint64_t kMaxSide = 16384;
    // The first 'x' splits the text: "320x480" reads 320 and 480, while "320x480x2" leaves "480x2"
    // for the height, which fails the digit check.
    const size_t cross = text.find('x');
    uint64_t parsedWidth = 0;
    uint64_t parsedHeight = 0;
    // Zero on either side is refused even though ParseUnsigned allows 0, so 1 is the smallest
    // side.
    if (cross == std::string::npos ||
        !ParseUnsigned(text.substr(0, cross), false, kMaxSide, parsedWidth) ||
        !ParseUnsigned(text.substr(cross + 1), false, kMaxSide, parsedHeight) || parsedWidth == 0 ||
        parsedHeight == 0)
        return false;
    // Both sides are at most 16384, so the casts to int cannot overflow.
    width = int(parsedWidth);
    height = int(parsedHeight);
    return true;
}

} // namespace

PlayerCommand ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& options,
                                 std::string& error)
{
    for (int index = 1; index < argc; ++index)
    {
        std::string word = argv[index];
        // Help returns at once and ignores the words after it; the words before it have already
        // been checked.
        if (word == "--help" || word == "-h")
            return PlayerCommand::Help;
        // Any word not starting with "--" is the game folder, a lone "-" or a word such as "-v"
        // included; a second such word is an error.
        if (word.size() < 2 || word.compare(0, 2, "--") != 0)
        {
            if (!options.gameFolder.empty())
            {
                error = "more than one game folder: " + word;
                return PlayerCommand::Error;
            }
            options.gameFolder = word;
            continue;
        }

        std::string name = word;
        std::string value;
        bool hasValue = false;
        // The split is at the first '=': "--input=a=b" names --input with the value "a=b".
        const size_t equals = word.find('=');
        if (equals != std::string::npos)
        {
            name = word.substr(0, equals);
            value = word.substr(equals + 1);
            hasValue = true;
        }
        // The two flags only switch on; "--tablet=yes" is refused rather than read.
        const bool flag = name == "--headless" || name == "--tablet";
        if (flag)
        {
            if (hasValue)
            {
                error = name + " takes no value";
                return PlayerCommand::Error;
            }
            (name == "--headless" ? options.headless : options.tablet) = true;
            continue;
        }
        // The next word is the value whatever it looks like, so "--input --tablet" reads a file
        // named "--tablet"; no next word at all is an error.
        if (!hasValue)
        {
            if (index + 1 >= argc)
            {
                error = name + " needs a value";
                return PlayerCommand::Error;
            }
            // The pre-increment consumes the value word, so the loop does not read it again as an
            // option.
            value = argv[++index];
        }

        uint64_t number = 0;
        // A repeated option overwrites its earlier value; only a second game folder is refused.
        if (name == "--frames")
        {
            if (!ParseUnsigned(value, false, UINT32_MAX, number))
            {
                error = "--frames takes a whole number, not " + value;
                return PlayerCommand::Error;
            }
            options.frames = uint32_t(number);
        }
        else if (name == "--input")
            options.inputPath = value;
        else if (name == "--screenshot")
            options.screenshotPath = value;
        else if (name == "--size")
        {
            if (!ParseSize(value, options.width, options.height))
            {
                error = "--size takes WIDTHxHEIGHT, from 1 to 16384 each, not " + value;
                return PlayerCommand::Error;
            }
        }
        else if (name == "--device-model")
            options.deviceModel = value;
        else if (name == "--documents")
            options.documentsPath = value;
        else if (name == "--scramble-seed")
        {
            // Only the seed accepts hex: "0x10" and "16" give the same seed.
            if (!ParseUnsigned(value, true, UINT32_MAX, number))
            {
                error = "--scramble-seed takes a 32-bit number, decimal or 0x hex, not " + value;
                return PlayerCommand::Error;
            }
            options.scrambleSeed = uint32_t(number);
        }
        else if (name == "--social-approved")
        {
            // Only the exact lower-case words yes and no count.
            if (value != "yes" && value != "no")
            {
                error = "--social-approved takes yes or no, not " + value;
                return PlayerCommand::Error;
            }
            options.socialApproved = value == "yes";
        }
        else
        {
            error = "unknown option " + name;
            return PlayerCommand::Error;
        }
        // This runs after the value was stored, so an empty text such as "--input=" or an empty
        // next word still ends in an error; --frames, --size, --scramble-seed and
        // --social-approved have already refused an empty value with their own message.
        if (value.empty())
        {
            error = name + " needs a value";
            return PlayerCommand::Error;
        }
    }
    // A command line of only options, or of none, ends here.
    if (options.gameFolder.empty())
    {
        error = "no game folder";
        return PlayerCommand::Error;
    }
    return PlayerCommand::Run;
}

std::string PlayerUsage(const char* program)
{
    std::string usage = "usage: ";
    usage += program;
    // The raw string keeps quotes, "#", "$" and line breaks as written, so the text prints exactly
    // as laid out.
    usage += R"( [OPTIONS] GAME_FOLDER

Plays the game in GAME_FOLDER (scene files, game.lua, images, sounds).

  --headless               no window: render off screen at a fixed 1/60 s per frame
  --frames N               end the run after N frame ticks of 1/60 s (headless without
                           --input: runs N ticks, default 60). update runs once when
                           the game starts, before the first tick, then once a tick:
                           N ticks give N + 1 updates
  --input FILE             headless: play the commands of FILE (below)
  --screenshot FILE.png    write what the player sees as PNG when the run ends
  --size WxH               the device's portrait framebuffer, default 320x480
  --device-model NAME      the device model string the game sees, default "Linux"
  --tablet                 the device is a tablet
  --documents DIR          the game's documents folder, made if missing; default
                           $XDG_DATA_HOME/mox/<game>/ (or ~/.local/share/mox/<game>/)
  --scramble-seed N        the seed of scrambled script chunks, decimal or 0x hex
  --social-approved yes|no whether the player approved the social service, default yes
  --help                   this text

The input file of --input: one command per line, words separated by blanks, "#" starting
a comment; numbers are plain decimals. Touch points are pixels of the device's portrait
framebuffer (--size), origin top left, whatever orientation the game is shown in.
  frames N                 run N frames
  touch down X Y [X Y ...] fingers touch at these points
  touch move X Y [X Y ...] the fingers move to these points
  touch up [X Y ...]       a finger lifts: the points of the fingers still down, none
                           when the last one lifts
  accel X Y Z              hold the device at this reading, in g, until the next accel
                           line: a reading now and one each 1/30 s, as a device gives
                           them (1 0 0: upright in the landscape the game starts in)
  resign                   the application resigns active
  activate                 the application becomes active again
  dashboard open           the social dashboard opens, as Scorely:ShowDashboard() opens
                           it (only after Scorely:Init), and its lines are printed
  dashboard close          the player closes the dashboard
  screenshot PATH          write what the player sees as PNG; a relative PATH counts
                           from the current directory
  quit                     end the game
A line that does not read is reported with its number and left out. The run ends where
the file ends, or at quit, even when --frames asks for more.

A window needs a display (DISPLAY or WAYLAND_DISPLAY); when none answers, mox says
which it could not open and exits with status 1. An X display that takes the connection
but does not answer it within 5 seconds is said and ends the run the same way.
In a window: drag with the mouse or fingers to touch; the arrow keys tilt the device
(left and right turn it, up and down lean it towards flat); keys 1 to 4 hold it upright
in portrait, landscape, upside down and the other landscape; a key or a click closes the
social dashboard (or turns to its next page, when its lines fill more than one); a
minimised window, like one without the focus, pauses the game. Escape, closing the
window, SIGTERM, SIGHUP (the terminal closing) and Ctrl-C end the game: release runs and
mox exits with status 0, also when the display has stopped answering.
A headless run stops at a signal without release.

A game whose game.lua does not load or run is not played: mox says so and exits with
status 1, in a window as headless.
)";
    return usage;
}

// Example: gameFolder "/games/tetra//" with no XDG_DATA_HOME and home "/home/u" gives
// "/home/u/.local/share/mox/tetra/".
std::string DefaultDocumentsFolder(const std::string& gameFolder, const char* xdgDataHome,
                                   const char* home)
{
    std::string base;
    // A relative XDG_DATA_HOME is invalid and must be ignored.
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/')
        base = xdgDataHome;
    else if (home != nullptr && home[0] != '\0')
        base = std::string(home) + "/.local/share";
    else
        return std::string();

    std::string game = gameFolder;
    // Trailing slashes are removed but a lone "/" is kept, which then leaves an empty last part.
    while (game.size() > 1 && game.back() == '/')
        game.pop_back();
    const size_t slash = game.rfind('/');
    if (slash != std::string::npos)
        game = game.substr(slash + 1);
    // Names that cannot serve as a folder of their own fall back to "game": "/", ".", ".." and
    // likewise "./", which becomes "." once its slash goes.
    if (game.empty() || game == "." || game == "..")
        game = "game";
    return base + "/mox/" + game + "/";
}

} // namespace Mox
