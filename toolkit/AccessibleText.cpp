/*
 * Sets a component's accessibility title, and its description only when one is given.
 */
#include "toolkit/AccessibleText.h"

namespace drovel3::glass
{
void setAccessibleText (juce::Component& component, const juce::String& title,
                        const juce::String& description)
{
    component.setTitle (title);

    if (description.isNotEmpty())
        component.setDescription (description);
}
} // namespace drovel3::glass
