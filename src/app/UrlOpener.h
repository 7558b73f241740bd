#pragma once

namespace Mox {

// Hands `url` to xdg-open as its one argument through posix_spawn, never through a shell,
// and reaps the child aside, so the frame never waits for the browser. The window host
// gives it to its engine as the URL handler; the renderer has checked the scheme by then.
void OpenUrlWithXdgOpen(const char* url);

} // namespace Mox
