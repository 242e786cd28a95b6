#pragma once

#include <functional>

namespace juce
{
class Component;
}

namespace wendrel::test
{
// Runs a step that needs a window of this process to hold the X input focus:
// focus checks, popup menus (JUCE closes them when the process loses the focus),
// dialogs and typed keys. The display is shared with other programs; when the
// step fails while a window of another program took the input focus, the failure
// is not ours: the step runs again, up to maxAttempts times in all. A failure with
// no such theft is reported at once, as it stands. When window is given, it takes
// the focus before each attempt; otherwise the step takes it itself.
//
// A step must be able to run again after a failed attempt: it makes what it needs
// afresh, or checks with ASSERT before it acts.
void repeatIfFocusTaken (const std::function<void()>& step, juce::Component* window = nullptr, int maxAttempts = 10);

// Inside a step, the step's own failures wait to be judged, and gtest's
// HasFatalFailure() does not see them yet: this does (outside a step it is
// HasFatalFailure()).
bool stepHasFatalFailure();
} // namespace wendrel::test
