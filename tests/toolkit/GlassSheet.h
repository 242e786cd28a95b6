#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace drovel3::glass::test
{
// Paints every chip painter and control state of the glass look into one
// picture, for people to look at. Controls that need the keyboard focus only
// show their focus ring when a display is available.
juce::Image renderGlassSheet (float scale);

// Where pictures go: $WENDREL_TEST_OUTPUT_DIR, else the executable's folder.
juce::File pictureOutputFolder();

bool savePng (const juce::Image& image, const juce::File& file);
} // namespace drovel3::glass::test
