/*
 * Implements the frame gate: accept measures from the last accepted poll, and isOnScreen checks
 * visibility through the parent or the window.
 */
#include "editor/FrameThrottle.h"

namespace wendrel::ui
{
bool FrameThrottle::accept (double t) noexcept
{
    // With the 0.0125 s default, after a poll at 0.0 one at 0.0083 is refused and one at 0.0167 is
    // accepted; a time earlier than the last also refuses.
    if (lastFrameTime >= 0.0 && minFrameInterval > t - lastFrameTime)
        return false;

    lastFrameTime = t;
    return true;
}

bool FrameThrottle::isOnScreen (const juce::Component& editor)
{
    if (! editor.isVisible())
        return false;

    if (auto* parent = editor.getParentComponent())
        return parent->isShowing();

    auto* peer = editor.getPeer();
    return peer != nullptr && ! peer->isMinimised();
}
} // namespace wendrel::ui
