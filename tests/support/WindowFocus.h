#pragma once

#include "tests/support/PumpUntil.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace wendrel::test
{
// Raises a window that is on the desktop and waits until it holds the keyboard
// focus. Xvfb runs without a window manager, so nobody else hands focus to a new
// window; and JUCE dismisses an open popup menu as soon as none of the process's
// windows is focused, which makes menu tests fail at random on a busy machine.
inline bool focusWindow (juce::Component& window, int timeoutMs = 5000)
{
    window.toFront (true);
    return pumpUntil ([&window]
    {
        auto* peer = window.getPeer();
        return peer != nullptr && peer->isFocused();
    }, timeoutMs);
}
} // namespace wendrel::test
