#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace drovel3::glass
{
// Sets what screen readers announce for a component. An empty description keeps
// the one set before, so callers can change the title alone.
void setAccessibleText (juce::Component& component, const juce::String& title,
                        const juce::String& description);
} // namespace drovel3::glass
