#pragma once
#include <SDL.h>

namespace Mox {

// Lets the player outlive its window. When something outside destroys the X window,
// every request that still names it fails with an error such as BadWindow, and Xlib's
// default handler ends the process on the first, with the game's release never run.
// While a watch exists such errors are noted instead, and the host ends the run as a
// close would. Other errors go to the handler before.
// One watch at a time: Xlib has one error handler for the whole process.
class X11WindowWatch
{
public:
    // After SDL's video has started, so that its own handler is the one passed on to.
    X11WindowWatch();
    // Puts the handler before back, unless another was installed meanwhile.
    ~X11WindowWatch();
    X11WindowWatch(const X11WindowWatch&) = delete;
    X11WindowWatch& operator=(const X11WindowWatch&) = delete;

    // The window to watch; nothing is watched unless SDL shows it through X11.
    void Watch(SDL_Window* window);
    // True once the window is known to be gone.
    bool WindowGone() const { return gone_; }
    // From the error handler: true when an error about `resource` belongs to the window's
    // loss (it names the window, or the window is gone already) and is taken here.
    bool TakeError(unsigned long resource);

private:
    unsigned long window_ = 0; // the X window's id; 0 while none is watched
    bool gone_ = false;
};

} // namespace Mox
