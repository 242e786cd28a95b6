/*
 * A pill button that paints itself: dark glass normally, an accent chip when lit or held down,
 * with a small kerned caption. The label is kept in labelText and copied into the button text and
 * accessible title together, while setLit keeps the lit flag and the toggle state in step.
 */
#include "editor/GlassChipButton.h"

#include "editor/Theme.h"
#include "toolkit/GlassChipPainters.h"
#include "toolkit/GlassPalette.h"

namespace wendrel::ui
{
GlassChipButton::GlassChipButton (const juce::String& label, const juce::String& tooltip)
    : juce::Button (label),
      labelText (label)
{
    setButtonText (label);
    setTitle (label);
    setDescription (tooltip);
    // The button's own setter: with a tooltip set, it no longer makes one from its text.
    setTooltip (tooltip);
    setWantsKeyboardFocus (true);
}

GlassChipButton::~GlassChipButton() = default;

void GlassChipButton::makeToggleable()
{
    setClickingTogglesState (true);
}

void GlassChipButton::setText (const juce::String& newText)
{
    labelText = newText;
    setButtonText (newText);
    setTitle (newText);
    repaint();
}

void GlassChipButton::setLit (bool shouldBeLit)
{
    if (lit == shouldBeLit)
        return;

    lit = shouldBeLit;
    // No notification, so mirroring the owner's state fires no click or state-change callbacks
    // back into the owner.
    setToggleState (shouldBeLit, juce::dontSendNotification);
    repaint();
}

void GlassChipButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    // Inset by half a pixel so one-pixel outlines fall on pixel centres; jmax keeps the size at
    // zero when the button is under one pixel.
    const juce::Rectangle<float> rect (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f));
    // Half the height as radius makes the ends fully round.
    const auto radius = rect.getHeight() / 2.0f;
    // Pressing shows the accent look even on an unlit chip, so the press is visible before the
    // owner decides whether to light it.
    const auto accented = lit || down;

    if (accented)
        drovel3::glass::paintLitChip (g, rect, theme::accentDeep, theme::accentDeepHighlight(), radius, down);
    else
        drovel3::glass::paintGlassChip (g, rect, radius, highlighted, down);

    g.setFont (drovel3::glass::makeKernedFont (9.0f, 0.12f, true));
    // Ink on the accent, brighter text on hover, muted text otherwise; accent wins over hover.
    g.setColour (accented      ? drovel3::glass::palette::ink
                 : highlighted ? drovel3::glass::palette::text
                               : drovel3::glass::palette::muted);
    g.drawText (labelText, rect, juce::Justification::centred, true);
}
} // namespace wendrel::ui
