#pragma once

#include "tests/support/PumpUntil.h"
#include "tests/support/QueuedXEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace wendrel::test
{
// Raises a window that is on the desktop and waits until it holds the keyboard
// focus. Xvfb runs without a window manager, so nobody else hands focus to a new
// window; and JUCE dismisses an open popup menu as soon as none of the process's
// windows is focused, which makes menu tests fail at random on a busy machine.
inline bool focusWindow (juce::Component& window, int timeoutMs = 5000)
{
    // A window takes the X focus only once it is viewable, which a new one may not
    // be yet: it asks again until the X server says it has the focus. JUCE's
    // handling of the FocusIn may wait in Xlib's queue, and must not come in the
    // middle of the next step.
    const auto hasFocus = [&window]
    {
        auto* peer = window.getPeer();
        return peer != nullptr && peer->isFocused();
    };
    window.toFront (true);
    for (int waited = 0; ! pumpUntil (hasFocus, 100) && waited < timeoutMs; waited += 100)
        window.toFront (true);
    if (! hasFocus())
        return false;
    deliverQueuedXEvents();
    return true;
}
} // namespace wendrel::test
