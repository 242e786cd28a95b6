// JUCE's X headers, for its display: only this file needs them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "tests/support/QueuedXEvents.h"

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace wendrel::test
{
void deliverQueuedXEvents()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr)
        return;

    // JUCE's own handler for its connection, run now: it reads what the socket
    // holds and takes every event queued in Xlib, read or not.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (system->getDisplay()));
}
} // namespace wendrel::test
