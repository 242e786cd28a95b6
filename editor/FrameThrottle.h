#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wendrel::ui
{
// Decides which display frames the editor polls on: only while the editor is on
// screen, and at most once per minFrameInterval, so a 120 Hz display polls every
// second frame. Times are seconds of the high-resolution clock. Message thread.
struct FrameThrottle
{
    double minFrameInterval = 0.0125; // shortest time between two accepted polls
    double lastFrameTime = -1.0;      // last accepted poll; negative = none yet

    // True, recording t, when a poll at t is due (a poll exactly one interval
    // after the last one is due).
    bool accept (double t) noexcept;

    // Visible, and either its parent is showing or, at the top level, it has a
    // window that is not minimised.
    static bool isOnScreen (const juce::Component& editor);
};
} // namespace wendrel::ui
