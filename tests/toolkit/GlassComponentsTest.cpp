#include "toolkit/GlassLookAndFeel.h"
#include "toolkit/GlassPalette.h"

#include "GlassTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using namespace drovel3::glass;
using namespace drovel3::glass::test;

// Ordinary JUCE controls under the look-and-feel, painted as a whole editor would be.
TEST (GlassLookAndFeelComponents, StandardControlsDrawInTheGlassStyle)
{
    GlassLookAndFeel lf;
    juce::Component editor;
    editor.setLookAndFeel (&lf);
    editor.setSize (400, 200);

    juce::TextButton plain ("PLAIN"), lit ("LIT");
    lit.setToggleState (true, juce::dontSendNotification);
    juce::ComboBox combo;
    combo.addItem ("Split", 1);
    combo.setSelectedId (1, juce::dontSendNotification);
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);

    for (auto* c : std::initializer_list<juce::Component*> { &plain, &lit, &combo, &knob })
        editor.addAndMakeVisible (c);
    plain.setBounds (10, 10, 120, 30);
    lit.setBounds (10, 50, 120, 30);
    combo.setBounds (10, 100, 160, 28);
    knob.setBounds (200, 10, 120, 120);

    const auto snapshot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);

    // Unlit button: glass chip (2, 2, 116, 26) inside it; at row 31.5 of the
    // editor (local 21.5) the body gradient runs panelHi -> panel darkened 0.1.
    // Column 20 stays clear of the caption.
    const auto glassAt = [] (float t) { return lerp (palette::panelHi, palette::panel.darker (0.1f), t); };
    EXPECT_TRUE (colourNear (snapshot.getPixelAt (20, 31), glassAt ((21.5f - 2.0f) / 26.0f), 3));

    // Lit button: lit chip (2.6, 2.6, 114.8, 24.8): top accentHi brightened 0.18, bottom accent darkened 0.15.
    const juce::Colour accent (0xffff4a2bu), accentHi (0xffff7861u);
    const auto litT = (20.5f - 2.6f) / 24.8f; // local row 20, below the sheen, above the bottom light
    EXPECT_TRUE (colourNear (snapshot.getPixelAt (20, 70), lerp (accentHi.brighter (0.18f), accent.darker (0.15f), litT), 3));

    // Combo box: glass chip (0.8, 0.8, 158.4, 26.4), radius 8.
    EXPECT_TRUE (colourNear (snapshot.getPixelAt (100, 117), glassAt ((17.5f - 0.8f) / 26.4f), 3));
    // Chevron in muted, at (w + 0.8 - 14, h / 2 + 1.3) = (145.2, 14.5) in the box.
    EXPECT_TRUE (colourNear (snapshot.getPixelAt (10 + 145, 100 + 16), palette::muted, 40));

    // Rotary knob: the cached body image around its centre (260, 70).
    EXPECT_TRUE (lf.getGlowCacheEntry (0).image.isValid());
    const auto knobCentre = snapshot.getPixelAt (260, 70);
    EXPECT_TRUE (colourNear (knobCentre, lerp (palette::panelHi.brighter (0.1f), palette::panelHi.darker (0.03f), 0.97f), 4));

    for (auto* c : editor.getChildren())
        c->setLookAndFeel (nullptr);
    editor.setLookAndFeel (nullptr);
}

} // namespace
