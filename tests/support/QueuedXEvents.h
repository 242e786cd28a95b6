#pragma once

namespace wendrel::test
{
// JUCE takes X events only when its connection's socket becomes readable. A round
// trip made elsewhere (XSync, or the XGetInputFocus behind ComponentPeer::isFocused)
// reads the events that came before its reply into Xlib's own queue, where they
// wait until some later event wakes the loop: a FocusIn then reaches JUCE long after
// the focus came, and JUCE's handling of it moves the keyboard focus in the middle
// of a later step. This hands JUCE everything that waits, at once.
void deliverQueuedXEvents();
} // namespace wendrel::test
