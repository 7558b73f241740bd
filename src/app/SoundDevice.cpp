#include "app/SoundDevice.h"
#include "foundation/FileDescriptor.h"
#include "sound/OpenALSoundManager.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace Mox {

bool OpenSoundDevice(OpenALSoundManager& sound)
{
    if (std::getenv("ALSOFT_LOGLEVEL"))
        return sound.Initialize();
    // The sound library's own log stays off for the whole run; the sound card libraries
    // under it have no such setting, so their lines go nowhere while the device opens.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    std::fflush(stderr);
    const FileDescriptor standardError(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0));
    const FileDescriptor nowhere(open("/dev/null", O_WRONLY | O_CLOEXEC));
    const bool quiet = standardError.IsOpen() && nowhere.IsOpen() &&
                       dup2(nowhere.Get(), STDERR_FILENO) == STDERR_FILENO;
    const bool opened = sound.Initialize();
    if (quiet)
        dup2(standardError.Get(), STDERR_FILENO);
    return opened;
}

} // namespace Mox
