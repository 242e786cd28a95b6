// Entry point of every test executable: GoogleTest with JUCE's message manager
// running on the main thread, so components, timers and async updates work.
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace
{
// Without a window manager, Xvfb can send errors (BadAtom and others) that JUCE
// only ignores inside real applications; a test must not die of them.
int ignoreXErrors (Display*, XErrorEvent*) { return 0; }
} // namespace

int main (int argc, char** argv)
{
    XSetErrorHandler (ignoreXErrors);
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
