#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace wendrel::test
{
// Watches the X display, over a connection of its own, for a window of another
// program taking the input focus while the watch lives. The display is shared
// with every program the test suite starts (and, on a desktop, with the user's),
// so such a theft is not a fault of ours: JUCE then drops the keyboard focus and
// closes open menus, and a step that needed them fails.
//
// Windows of this process (those JUCE marks with our process ID) may take the
// focus from each other freely. The focus going back to the root window when a
// focused window closes is no theft either: it is what closing our own window does.
class ForeignFocusWatch
{
public:
    // Returns once the watch sees every window on the display (or has no display).
    ForeignFocusWatch();
    ~ForeignFocusWatch();

    ForeignFocusWatch (const ForeignFocusWatch&) = delete;
    ForeignFocusWatch& operator= (const ForeignFocusWatch&) = delete;

    // Which window of which program took the focus first since the watch began,
    // up to everything the X server had done when this was called; empty when
    // none did.
    std::string takenBy();

private:
    void run();
    void setTaker (const std::string& who);
    void wake();

    std::atomic<bool> stopping { false };
    std::mutex lock;
    std::condition_variable changed;
    bool armed = false;
    std::uint64_t catchUpsAsked = 0, catchUpsDone = 0;
    std::string taker;
    int wakePipe[2] = { -1, -1 };
    std::thread thread;
};
} // namespace wendrel::test
