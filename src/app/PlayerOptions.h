#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace Mox {

// The player's command line.
struct PlayerOptions
{
    bool headless = false;
    std::optional<uint32_t> frames; // ticks of 1/60 s after which the run ends
    std::string inputPath;          // headless input file
    std::string screenshotPath;     // written when the run ends
    int width = 320;                // the device's portrait framebuffer
    int height = 480;
    std::string deviceModel;
    bool tablet = false;
    std::string documentsPath; // empty: the default folder for the game
    std::optional<uint32_t> scrambleSeed;
    bool socialApproved = true;
    std::string gameFolder;
};

enum class PlayerCommand
{
    Run,
    Help,
    Error, // the reason is in the error text
};

// Reads argv[1..]: options in any order before or after the game folder, each value in the
// next word or after "=". The game folder is required unless help is asked for.
PlayerCommand ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& options,
                                 std::string& error);

// The help text, listing every option.
std::string PlayerUsage(const char* program);

// $XDG_DATA_HOME/mox/<game>/, or ~/.local/share/mox/<game>/ when XDG_DATA_HOME is unset or
// not absolute, <game> being the game folder's last name. Empty when neither XDG_DATA_HOME
// nor HOME can serve.
std::string DefaultDocumentsFolder(const std::string& gameFolder, const char* xdgDataHome,
                                   const char* home);

} // namespace Mox
