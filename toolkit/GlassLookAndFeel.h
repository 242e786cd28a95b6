#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace drovel3::glass
{
// Height of a slider's value text: 10.5 when the slider's "d3TightValue"
// property is true, otherwise 13.5.
float sliderValueFontHeight (const juce::Slider& slider);

// The dark glass look of an editor: buttons, combo boxes, labels, sliders and
// the pop-up menu font. Knob bodies and linear thumbs are blitted from a small
// cache of pre-rendered images. Message thread only.
class GlassLookAndFeel : public juce::LookAndFeel_V4
{
public:
    struct GlowCacheEntry
    {
        int size = 0;               // requested size in logical pixels
        juce::uint32 colourKey = 0; // ARGB of the quantised accent
        juce::Image image;          // empty until rendered
        float scale = 0.0f;         // physical pixels per logical pixel
        juce::int64 lastUse = 0;    // glowUseCounter at the last hit or render; 0 if never used
    };

    static constexpr int glowCacheSize = 24;

    GlassLookAndFeel();
    ~GlassLookAndFeel() override;

    // Sets the accent pair used for lit elements, focus rings and highlights.
    // Repaints nothing.
    void setAccent (juce::Colour newAccent, juce::Colour newAccentHighlight);
    juce::Colour getAccent() const noexcept { return accent; }
    juce::Colour getAccentHighlight() const noexcept { return accentHighlight; }

    // The knob body image `size` logical pixels across, rendered at `scale`.
    // Valid until this look-and-feel dies or the entry is re-rendered.
    const juce::Image& getGlowImage (int size, float scale);

    // Read-only view of the knob image cache.
    const GlowCacheEntry& getGlowCacheEntry (int index) const { return glowCache[(size_t) index]; }
    juce::int64 getGlowUseCounter() const noexcept { return glowUseCounter; }

    // juce::Button::LookAndFeelMethods
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    // juce::PopupMenu::LookAndFeelMethods
    juce::Font getPopupMenuFont() override;

    // juce::ComboBox::LookAndFeelMethods
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    // juce::Label::LookAndFeelMethods
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    // juce::Slider::LookAndFeelMethods
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

private:
    juce::Image renderGlowImage (int size, float scale, juce::Colour keyColour) const;
    static void drawGlowRing (juce::Graphics&, float centre, float radius, juce::Colour keyColour);

    juce::int64 glowUseCounter = 0;
    std::array<GlowCacheEntry, glowCacheSize> glowCache {};
    juce::Colour accent;
    juce::Colour accentHighlight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassLookAndFeel)
};
} // namespace drovel3::glass
