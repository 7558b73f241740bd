#pragma once
#include <SDL.h>

#include <functional>

namespace Mox {

// Lets the player outlive its window and its X server.
// When something outside destroys the X window, every request that still names it fails
// with an error such as BadWindow, and Xlib's default handler ends the process on the
// first, with the game's release never run. While a watch exists such errors are noted
// instead, as is the window's destruction itself, and the host ends the run as a close
// would. Other errors go to the handler before.
// When the connection to the X server breaks, Xlib ends the process as soon as its I/O
// error handler returns, wherever the host stood. The watch runs the host's last words
// there instead and ends the process with their status.
// One watch at a time: Xlib has one handler of each kind for the whole process.
class X11WindowWatch
{
public:
    // After SDL's video has started, so that its own handlers are the ones passed on to.
    X11WindowWatch();
    // Puts the handlers before back, unless others were installed meanwhile.
    ~X11WindowWatch();
    X11WindowWatch(const X11WindowWatch&) = delete;
    X11WindowWatch& operator=(const X11WindowWatch&) = delete;

    // The window to watch; nothing is watched unless SDL shows it through X11. SDL then
    // passes on X's own events, so that the window's destruction is seen even when no
    // request names it: a paused game sends none.
    void Watch(SDL_Window* window);
    // For each SDL_SYSWMEVENT.
    void NoteSystemEvent(const SDL_SysWMmsg& message);
    // True once the window is known to be gone.
    bool WindowGone() const { return gone_; }
    // From the error handler: true when an error about `resource` belongs to the window's
    // loss (it names the window, or the window is gone already) and is taken here.
    bool TakeError(unsigned long resource);

    // What the host runs when the connection breaks, answering the process's exit status.
    // It must reach the X server through nothing (no SDL video or GL call that would): the
    // connection is gone and Xlib is in the middle of a call. Without last words the
    // handler before decides.
    void OnDisplayLost(std::function<int()> lastWords);
    // From the I/O error handler: runs the last words and ends the process; returns only
    // when there are none, or when they broke the connection's silence themselves.
    void DisplayLost();

private:
    unsigned long window_ = 0; // the X window's id; 0 while none is watched
    bool gone_ = false;
    std::function<int()> lastWords_;
    bool speaking_ = false;
};

// Opens a connection of its own to the X display that DISPLAY names, and closes it again:
// an X server that accepts connections but never answers holds this call rather than
// SDL's start.
void TryXDisplay();

} // namespace Mox
