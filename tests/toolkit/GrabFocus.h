#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace drovel3::glass::test
{
// Other programs on the same display may hold the input focus for a moment, so
// this retries for up to a second. Callers check the drawing right after a grab
// succeeds, before any more events are dispatched.
inline bool grabFocus (juce::Component& c)
{
    c.setWantsKeyboardFocus (true);
    for (int tries = 0; tries < 100; ++tries)
    {
        c.grabKeyboardFocus();
        if (c.hasKeyboardFocus (false))
            return true;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return false;
}
} // namespace drovel3::glass::test
