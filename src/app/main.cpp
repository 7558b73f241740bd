#include "app/DeviceModel.h"
#include "app/GLView.h"
#include "app/PlayerOptions.h"
#include "app/headless/HeadlessHost.h"
#include "app/sdl/SdlHost.h"
#include "scenefile/Y3DFile.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

using namespace Mox;

int main(int argc, char** argv)
{
    // Line by line into a file or a pipe too, as on a terminal: a log of a run that crashes
    // or is killed keeps every line written before.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // A write past the file-size limit then fails like one to a full disk, so a save says
    // it could not save and leaves no temporary file, instead of the signal ending the game.
    std::signal(SIGXFSZ, SIG_IGN);
    PlayerOptions options;
    std::string error;
    switch (ParsePlayerOptions(argc, argv, options, error))
    {
    case PlayerCommand::Help:
        std::fputs(PlayerUsage(argv[0]).c_str(), stdout);
        return 0;
    case PlayerCommand::Error:
        std::fprintf(stderr, "mox: %s\n", error.c_str());
        std::fputs(PlayerUsage(argv[0]).c_str(), stderr);
        return 2;
    case PlayerCommand::Run:
        break;
    }

    namespace fs = std::filesystem;
    std::error_code failure;
    if (!fs::is_directory(options.gameFolder, failure))
    {
        std::fprintf(stderr, "mox: no game folder at %s\n", options.gameFolder.c_str());
        return 1;
    }
    std::string documents = options.documentsPath;
    if (documents.empty())
    {
        // The folder's own name, also when it was given as "." or with a final "/".
        const fs::path game = fs::weakly_canonical(fs::absolute(options.gameFolder), failure);
        documents = DefaultDocumentsFolder(failure ? options.gameFolder : game.string(),
                                           std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
        if (documents.empty())
        {
            std::fprintf(stderr, "mox: neither XDG_DATA_HOME nor HOME is set; use --documents\n");
            return 1;
        }
    }
    fs::create_directories(documents, failure);
    if (failure || !fs::is_directory(documents, failure))
    {
        std::fprintf(stderr, "mox: cannot make the documents folder %s\n", documents.c_str());
        return 1;
    }
    if (options.scrambleSeed)
        Y3DFile::SetScrambleSeed(*options.scrambleSeed);

    DeviceSettings settings;
    settings.model = options.deviceModel.empty() ? kDefaultDeviceModel : options.deviceModel;
    settings.tablet = options.tablet;
    settings.mediaPath = options.gameFolder;
    if (settings.mediaPath.back() != '/')
        settings.mediaPath += '/';
    settings.documentsPath = documents;
    // The view ends the game itself when its engine runs out of memory; anywhere else in the
    // run it ends here, said as such rather than by std::terminate.
    try
    {
        return options.headless ? RunHeadless(options, settings) : RunWindow(options, settings);
    }
    catch (const std::bad_alloc&)
    {
        std::fputs("mox: out of memory; the game ends\n", stderr);
        return 1;
    }
}
