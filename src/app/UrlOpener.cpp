#include "app/UrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace Mox {

void OpenUrlWithXdgOpen(const char* url)
{
    char program[] = "xdg-open";
    std::string argument(url);
    char* arguments[] = {program, argument.data(), nullptr};
    pid_t child = 0;
    const int error = posix_spawnp(&child, program, nullptr, nullptr, arguments, environ);
    if (error != 0)
    {
        std::printf("OpenURL: cannot start xdg-open: %s\n", std::strerror(error));
        return;
    }
    // Reaped aside: xdg-open may wait for the browser, and the frame must not.
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
}

} // namespace Mox
