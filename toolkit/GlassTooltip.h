#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace drovel3::ui
{
// Draws tooltips as a dark rounded glass box. A tip written "TITLE — explanation"
// shows its title in bold bright text.
class GlassTooltipLookAndFeel : public juce::LookAndFeel_V4
{
public:
    GlassTooltipLookAndFeel() = default;
    ~GlassTooltipLookAndFeel() override;

    // Titles of this many characters or more are not emphasised.
    static constexpr int maxTitleLength = 47;

    // The tip laid out for a maximum width, title emphasised.
    static juce::TextLayout layoutTooltip (const juce::String& text, float maxWidth);

    // The width the text of a box of this width is laid out for when drawn; a
    // box made by getTooltipBounds keeps the line breaks it was measured with.
    static float textWidthForBox (int boxWidth);

    // Beside the pointer, on the side facing the middle of the parent area, and
    // kept within that area.
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> pointerPosition,
                                           juce::Rectangle<int> parentArea) override;

    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

private:
    JUCE_DECLARE_NON_COPYABLE (GlassTooltipLookAndFeel)
};

// A JUCE tooltip window drawn with its own glass look-and-feel.
class GlassTooltipWindow : public juce::TooltipWindow
{
public:
    GlassTooltipWindow (juce::Component* parent, int delayMs);
    ~GlassTooltipWindow() override;

    // The pause before a tip appears, as handed to juce::TooltipWindow (which keeps
    // it private).
    int getDelayMs() const noexcept { return delayMs; }

private:
    const int delayMs;
    GlassTooltipLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE (GlassTooltipWindow)
};
} // namespace drovel3::ui
