#pragma once

#include "tests/support/QueuedXEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace drovel3::glass::test
{
// Other programs on the same display may hold the input focus for a moment, so
// this retries for up to a second. A grab that needed the window to take the X
// focus first leaves a FocusIn for JUCE to handle, which may move the keyboard
// focus again: the grab counts once that has been handled. Callers check the
// drawing right after a grab succeeds, before any more events are dispatched.
inline bool grabFocus (juce::Component& c)
{
    c.setWantsKeyboardFocus (true);
    for (int tries = 0; tries < 100; ++tries)
    {
        c.grabKeyboardFocus();
        if (c.hasKeyboardFocus (false))
        {
            wendrel::test::deliverQueuedXEvents();
            if (c.hasKeyboardFocus (false))
                return true;
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return false;
}
} // namespace drovel3::glass::test
