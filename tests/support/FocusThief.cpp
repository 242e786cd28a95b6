// Another program on the display: it maps a small window of its own, gives it the
// input focus (as xdotool or a window manager would), says "focused" on its
// output once the X server has done so, and goes when its input closes.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <string>

#include <unistd.h>

int main()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::puts ("no display");
        return 1;
    }

    const auto root = DefaultRootWindow (display);
    const auto window = XCreateSimpleWindow (display, root, 40, 40, 160, 60, 0, 0, 0);
    XStoreName (display, window, "focus thief");
    const long pid = ::getpid();
    XChangeProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (&pid), 1);
    XSelectInput (display, window, StructureNotifyMask);
    XMapWindow (display, window);

    // A window takes the focus only once it is viewable.
    for (XEvent event;;)
    {
        XNextEvent (display, &event);
        if (event.type == MapNotify)
            break;
    }
    XSetInputFocus (display, window, RevertToParent, CurrentTime);
    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus (display, &focus, &revertTo);
    std::puts (focus == window ? "focused" : "not focused");
    std::fflush (stdout);

    for (char c; ::read (STDIN_FILENO, &c, 1) > 0;)
    {
    }
    XCloseDisplay (display);
    return 0;
}
