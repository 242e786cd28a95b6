#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wendrel::ui
{
/** The editor's pill-shaped text button (LEARN, DRAWER, BYPASS, OPTIONS, the preset
    chip, the snapshot chips). It paints as dark glass, or as an accent chip while
    lit or pressed. Being lit is the owner's state, set with setLit, and never
    follows clicks by itself. Message thread only. */
class GlassChipButton : public juce::Button // a juce::SettableTooltipClient through its base
{
public:
    GlassChipButton (const juce::String& label, const juce::String& tooltip);
    ~GlassChipButton() override;

    /** Clicking toggles the button state (DRAWER, BYPASS); the look still follows setLit. */
    void makeToggleable();

    /** New label; the button text and the accessible title follow it. */
    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return labelText; }

    /** Lit or not, mirrored into the toggle state without notification. Does
        nothing (no repaint either) when the state is unchanged. */
    void setLit (bool shouldBeLit);
    bool isLit() const noexcept { return lit; }

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::String labelText;
    bool lit = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassChipButton)
};
} // namespace wendrel::ui
