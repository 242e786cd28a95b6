/*
 * Builds a button that only takes clicks and focus: it sets the text, gives assistive tools a
 * title and description, and accepts keyboard focus while its owner paints it.
 */
#include "editor/InvisibleSegmentButton.h"

#include "toolkit/AccessibleText.h"

namespace wendrel::ui
{
InvisibleSegmentButton::InvisibleSegmentButton (const juce::String& title, const juce::String& description)
    : juce::Button (title)
{
    setButtonText (title);
    drovel3::glass::setAccessibleText (*this, title, description);
    setWantsKeyboardFocus (true);
}
} // namespace wendrel::ui
