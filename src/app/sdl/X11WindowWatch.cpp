#include "app/sdl/X11WindowWatch.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace Mox {

namespace {

// Xlib keeps one plain function per handler, so the watch they serve is kept here.
X11WindowWatch* activeWatch = nullptr;
XErrorHandler handlerBefore = nullptr;
XIOErrorHandler ioHandlerBefore = nullptr;

int OnXError(Display* display, XErrorEvent* error)
{
    if (activeWatch && activeWatch->TakeError(error->resourceid))
        return 0;
    return handlerBefore ? handlerBefore(display, error) : 0;
}

int OnXIOError(Display* display)
{
    // DisplayString reads the name Xlib keeps; it sends nothing.
    std::fprintf(stderr, "window: the connection to the X server %s broke\n",
                 DisplayString(display));
    if (activeWatch)
        activeWatch->DisplayLost();
    return ioHandlerBefore ? ioHandlerBefore(display) : 0;
}

} // namespace

X11WindowWatch::X11WindowWatch()
{
    activeWatch = this;
    handlerBefore = XSetErrorHandler(OnXError);
    ioHandlerBefore = XSetIOErrorHandler(OnXIOError);
}

X11WindowWatch::~X11WindowWatch()
{
    const XErrorHandler current = XSetErrorHandler(handlerBefore);
    if (current != OnXError)
        XSetErrorHandler(current);
    const XIOErrorHandler currentIO = XSetIOErrorHandler(ioHandlerBefore);
    if (currentIO != OnXIOError)
        XSetIOErrorHandler(currentIO);
    activeWatch = nullptr;
    handlerBefore = nullptr;
    ioHandlerBefore = nullptr;
}

void X11WindowWatch::Watch(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    window_ = info.info.x11.window;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void X11WindowWatch::NoteSystemEvent(const SDL_SysWMmsg& message)
{
    if (message.subsystem != SDL_SYSWM_X11)
        return;
    const XEvent& event = message.msg.x11.event;
    if (window_ != 0 && event.type == DestroyNotify && event.xdestroywindow.window == window_)
        gone_ = true;
}

bool X11WindowWatch::TakeError(unsigned long resource)
{
    if (window_ != 0 && resource == window_)
        gone_ = true;
    return gone_;
}

void X11WindowWatch::OnDisplayLost(std::function<int()> lastWords)
{
    lastWords_ = std::move(lastWords);
}

void X11WindowWatch::DisplayLost()
{
    if (!lastWords_ || speaking_)
        return;
    speaking_ = true;
    gone_ = true;
    // Xlib would end the process once its handler returned; ending it here instead runs
    // the same exit, with the status the last words answer.
    std::exit(lastWords_());
}

void TryXDisplay()
{
    Display* display = XOpenDisplay(nullptr);
    if (display != nullptr)
        XCloseDisplay(display);
}

} // namespace Mox
