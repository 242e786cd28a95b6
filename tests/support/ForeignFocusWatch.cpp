#include "tests/support/ForeignFocusWatch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <set>

namespace wendrel::test
{
namespace
{
// What the watch's own connection knows of the windows it meets.
class WatchConnection
{
public:
    explicit WatchConnection (::Display* d)
        : display (d), root (DefaultRootWindow (d)), pidAtom (XInternAtom (d, "_NET_WM_PID", False))
    {
    }

    ::Display* const display;
    const Window root;

    // The direct child of the root that holds w (w itself for a top-level window);
    // 0 for the root, for no window, or when w has gone.
    Window topLevelOf (Window w) const
    {
        while (w != 0 && w != root && w != PointerRoot)
        {
            Window rootReturn = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree (display, w, &rootReturn, &parent, &children, &count) == 0)
                return 0;
            if (children != nullptr)
                XFree (children);
            if (parent == root)
                return w;
            w = parent;
        }
        return 0;
    }

    std::optional<long> processOf (Window w) const
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::optional<long> pid;
        if (XGetWindowProperty (display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success
            && data != nullptr && items == 1 && format == 32)
            pid = *reinterpret_cast<long*> (data);
        if (data != nullptr)
            XFree (data);
        return pid;
    }

    // A window of this process: JUCE marks each of its windows with our process ID
    // as it makes it. What is learnt of each window is kept, which still tells it
    // apart and names it once it has gone.
    bool isOurs (Window w)
    {
        learn (w);
        return ours.count (w) != 0;
    }

    // Looks at a window while it surely exists: as it comes, and as it is marked.
    void learn (Window w)
    {
        if (ours.count (w) != 0)
            return;
        const auto pid = processOf (w);
        if (pid == static_cast<long> (::getpid()))
            ours.insert (w);
        else if (pid.has_value() || known.count (w) == 0)
            known[w] = describeNow (w, pid);
    }

    bool isProcessMark (Atom property) const { return property == pidAtom; }

    // What was learnt of a window that isOurs has said is not ours.
    std::string describe (Window w) const
    {
        const auto found = known.find (w);
        return found != known.end() ? found->second : "window " + hex (w) + " of this process";
    }

    static std::string hex (Window w)
    {
        char digits[32];
        std::snprintf (digits, sizeof (digits), "0x%lx", static_cast<unsigned long> (w));
        return digits;
    }

private:
    std::string describeNow (Window w, std::optional<long> pid) const
    {
        std::string text = "window " + hex (w);
        XClassHint hint {};
        if (XGetClassHint (display, w, &hint) != 0)
        {
            text += std::string (" of class \"") + (hint.res_class != nullptr ? hint.res_class : "") + "\"";
            if (hint.res_name != nullptr)
                XFree (hint.res_name);
            if (hint.res_class != nullptr)
                XFree (hint.res_class);
        }
        if (pid.has_value())
        {
            std::ifstream command ("/proc/" + std::to_string (*pid) + "/comm");
            std::string name;
            std::getline (command, name);
            text += " of process " + std::to_string (*pid) + (name.empty() ? "" : " (" + name + ")");
        }
        else
        {
            text += " of another program";
        }
        return text;
    }

    const Atom pidAtom;
    std::set<Window> ours;
    std::map<Window, std::string> known;
};
} // namespace

ForeignFocusWatch::ForeignFocusWatch()
{
    if (::pipe (wakePipe) != 0)
        wakePipe[0] = wakePipe[1] = -1;
    thread = std::thread ([this] { run(); });
    std::unique_lock<std::mutex> held (lock);
    // Opening a connection takes milliseconds; the bound only keeps a wedged
    // display from holding the test (a watch that never armed sees nothing).
    changed.wait_for (held, std::chrono::seconds (10), [this] { return armed; });
}

ForeignFocusWatch::~ForeignFocusWatch()
{
    stopping = true;
    wake();
    thread.join();
    for (const auto fd : wakePipe)
        if (fd >= 0)
            ::close (fd);
}

void ForeignFocusWatch::wake()
{
    if (wakePipe[1] >= 0)
    {
        [[maybe_unused]] const auto written = ::write (wakePipe[1], "w", 1);
    }
}

std::string ForeignFocusWatch::takenBy()
{
    std::unique_lock<std::mutex> held (lock);
    if (armed && ! stopping)
    {
        // The watch catches up with the server first: a theft the server has
        // already carried out must not be missed because its event waits unread.
        const auto asked = ++catchUpsAsked;
        held.unlock();
        wake();
        held.lock();
        changed.wait_for (held, std::chrono::seconds (5), [this, asked] { return catchUpsDone >= asked; });
    }
    return taker;
}

void ForeignFocusWatch::setTaker (const std::string& who)
{
    std::lock_guard<std::mutex> held (lock);
    if (taker.empty())
        taker = who;
}

void ForeignFocusWatch::run()
{
    auto* connection = XOpenDisplay (nullptr);
    if (connection == nullptr)
    {
        std::lock_guard<std::mutex> held (lock);
        armed = true; // with no display, nothing can take the focus
        catchUpsDone = ~std::uint64_t (0);
        changed.notify_all();
        return;
    }

    WatchConnection x (connection);
    // New top-level windows are announced on the root; each one's focus changes
    // are its own, so every top-level window is watched from the moment it exists.
    XSelectInput (connection, x.root, SubstructureNotifyMask | FocusChangeMask);
    {
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (connection, x.root, &rootReturn, &parent, &children, &count) != 0 && children != nullptr)
        {
            for (unsigned int i = 0; i < count; ++i)
            {
                XSelectInput (connection, children[i], FocusChangeMask | PropertyChangeMask);
                x.learn (children[i]);
            }
            XFree (children);
        }
    }
    XSync (connection, False);
    {
        std::lock_guard<std::mutex> held (lock);
        armed = true;
        changed.notify_all();
    }

    // Judges the top-level window that holds the focus now or held it in an event.
    const auto judge = [&x, this] (Window topLevel)
    {
        if (topLevel != 0 && ! x.isOurs (topLevel))
            setTaker (x.describe (topLevel));
    };
    const auto judgeCurrentFocus = [&x, &judge, connection]
    {
        Window focus = 0;
        int revertTo = 0;
        XGetInputFocus (connection, &focus, &revertTo);
        // A fresh display starts with the focus following the pointer: only the
        // root's events tell whether someone set that.
        if (focus != PointerRoot && focus != None)
            judge (x.topLevelOf (focus));
    };

    pollfd ready[] = { { ConnectionNumber (connection), POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } };
    while (! stopping)
    {
        std::uint64_t catchingUpTo = 0;
        if (ready[1].revents != 0)
        {
            char drained[64];
            [[maybe_unused]] const auto n = ::read (wakePipe[0], drained, sizeof (drained));
            std::lock_guard<std::mutex> held (lock);
            catchingUpTo = catchUpsAsked;
        }
        if (catchingUpTo != 0)
            XSync (connection, False); // every event sent before now is queued after this

        while (XPending (connection) > 0)
        {
            XEvent event;
            XNextEvent (connection, &event);

            if (event.type == CreateNotify && event.xcreatewindow.parent == x.root)
            {
                XSelectInput (connection, event.xcreatewindow.window, FocusChangeMask | PropertyChangeMask);
                x.learn (event.xcreatewindow.window);
                judgeCurrentFocus(); // in case it took the focus before it was watched
            }
            else if (event.type == FocusIn && event.xfocus.mode != NotifyGrab && event.xfocus.mode != NotifyUngrab)
            {
                const auto& focus = event.xfocus;
                if (focus.window == x.root)
                {
                    // The focus falls back to the root when its window closes
                    // (NotifyInferior); pointer-root and none are set by someone.
                    if (focus.detail == NotifyPointerRoot || focus.detail == NotifyDetailNone)
                        setTaker ("a program that set the input focus to "
                                  + std::string (focus.detail == NotifyDetailNone ? "none" : "the pointer"));
                }
                else if (focus.detail != NotifyPointer)
                {
                    judge (focus.window);
                }
                judgeCurrentFocus();
            }
            else if (event.type == PropertyNotify && x.isProcessMark (event.xproperty.atom))
            {
                x.learn (event.xproperty.window);
            }
            else if (event.type == FocusOut && event.xfocus.mode != NotifyGrab && event.xfocus.mode != NotifyUngrab)
            {
                judgeCurrentFocus();
            }
        }

        if (catchingUpTo != 0)
        {
            std::lock_guard<std::mutex> held (lock);
            catchUpsDone = catchingUpTo;
            changed.notify_all();
        }

        for (auto& r : ready)
            r.revents = 0;
        ::poll (ready, 2, 100); // a closed pipe's -1 is skipped
    }

    XCloseDisplay (connection);
}
} // namespace wendrel::test
