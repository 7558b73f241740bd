#include "app/sdl/X11WindowWatch.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace Mox {

namespace {

// Xlib keeps one plain function as its handler, so the watch it serves is kept here.
X11WindowWatch* activeWatch = nullptr;
XErrorHandler handlerBefore = nullptr;

int OnXError(Display* display, XErrorEvent* error)
{
    if (activeWatch && activeWatch->TakeError(error->resourceid))
        return 0;
    return handlerBefore ? handlerBefore(display, error) : 0;
}

} // namespace

X11WindowWatch::X11WindowWatch()
{
    activeWatch = this;
    handlerBefore = XSetErrorHandler(OnXError);
}

X11WindowWatch::~X11WindowWatch()
{
    const XErrorHandler current = XSetErrorHandler(handlerBefore);
    if (current != OnXError)
        XSetErrorHandler(current);
    activeWatch = nullptr;
    handlerBefore = nullptr;
}

void X11WindowWatch::Watch(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        window_ = info.info.x11.window;
}

bool X11WindowWatch::TakeError(unsigned long resource)
{
    if (window_ != 0 && resource == window_)
        gone_ = true;
    return gone_;
}

} // namespace Mox
