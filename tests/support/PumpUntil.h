#pragma once

#include <juce_events/juce_events.h>

namespace wendrel::test
{
// How long a test waits for a popup menu or a dialog to show or go: milliseconds
// on a quiet machine, but far longer on one shared with other work (and under the
// sanitizers). The bound only ends a wait whose condition never comes.
constexpr int popupWaitMs = 30000;

// Lets JUCE deliver what is pending until a condition holds or the time runs out
// (window mapping, focus, menus, dialogs, asynchronous updates); true when it held.
template <typename Condition>
bool pumpUntil (Condition condition, int timeoutMs = 5000)
{
    for (int waited = 0; waited < timeoutMs && ! condition(); waited += 10)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return condition();
}
} // namespace wendrel::test
