/*
 * Paints buttons, combo boxes and the value labels of sliders in a dark glass style, on top of
 * JUCE's V4 look-and-feel. The constructor sets the fixed colour ids and then calls setAccent,
 * which stores the accent pair and sets the colour ids that depend on it; later setAccent calls
 * change only those ids. The button and combo-box painters hand the chip bodies to paintLitChip
 * and paintGlassChip and add a focus ring in the accent. A label whose parent is a slider is drawn
 * here, at a height from sliderValueFontHeight; any other label uses the V4 drawing.
 */
#include "toolkit/GlassLookAndFeel.h"

#include "toolkit/GlassChipPainters.h"
#include "toolkit/GlassPalette.h"

namespace drovel3::glass
{
namespace
{
// Key of the per-slider property that sliderValueFontHeight reads; a slider without the property
// gets the default height.
const juce::Identifier tightValueProperty { "d3TightValue" };
} // namespace

float sliderValueFontHeight (const juce::Slider& slider)
{
    // getWithDefault yields false when the property is absent, so only a slider that sets it true
    // gets 10.5. drawLabel and getLabelFont both call this, so the measured text and the painted
    // text agree.
    return static_cast<bool> (slider.getProperties().getWithDefault (tightValueProperty, false)) ? 10.5f : 13.5f;
}

GlassLookAndFeel::GlassLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, palette::base);
    setColour (juce::Label::textColourId, palette::text);
    setColour (juce::Label::textWhenEditingColourId, palette::textBright);
    setColour (juce::Slider::textBoxBackgroundColourId, palette::transparent);
    setColour (juce::Slider::textBoxOutlineColourId, palette::transparent);
    setColour (juce::Slider::textBoxTextColourId, palette::textBright);
    setColour (juce::TextEditor::backgroundColourId, palette::panel);
    setColour (juce::TextEditor::outlineColourId, palette::transparent);
    setColour (juce::TextEditor::focusedOutlineColourId, palette::transparent);
    setColour (juce::TextEditor::textColourId, palette::textBright);
    setColour (juce::ComboBox::backgroundColourId, palette::panel);
    setColour (juce::ComboBox::outlineColourId, palette::transparent);
    setColour (juce::ComboBox::textColourId, palette::text);
    setColour (juce::ComboBox::arrowColourId, palette::muted);
    setColour (juce::PopupMenu::backgroundColourId, palette::panel);
    setColour (juce::PopupMenu::textColourId, palette::text);

    // Called last so the accent-derived colour ids exist once construction ends; the highlight
    // here is a fixed colour, not one derived from the accent.
    setAccent (palette::defaultAccent, juce::Colour (0xffff7861u));
}

GlassLookAndFeel::~GlassLookAndFeel() = default;

void GlassLookAndFeel::setAccent (juce::Colour newAccent, juce::Colour newAccentHighlight)
{
    accent = newAccent;
    accentHighlight = newAccentHighlight;

    // These are the only colour ids that depend on the accent, so each setAccent call sets them
    // again; highlighted menu text stays palette ink whatever the accent.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accent.withAlpha ((juce::uint8) 0xe6));
    setColour (juce::PopupMenu::highlightedTextColourId, palette::ink);
    setColour (juce::TextEditor::highlightColourId, accent.withAlpha ((juce::uint8) 0x59));
    setColour (juce::CaretComponent::caretColourId, accent);
}

//==============================================================================
void GlassLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool highlighted, bool down)
{
    // Restores the graphics state on return, so the colour and fade changes below do not reach
    // later painting.
    juce::Graphics::ScopedSaveState saved (g);
    DisabledFade fade (g, button);

    // Leaves 2 pixels per side for the focus ring; clamping at zero gives an empty chip on a
    // button under 4 pixels wide. A 100 x 30 button gets a 96 x 26 chip at (2, 2).
    const auto w = juce::jmax (0.0f, (float) button.getWidth() - 4.0f);
    const auto h = juce::jmax (0.0f, (float) button.getHeight() - 4.0f);

    // A toggled button gets the lit chip, inset a further 0.6 per side. Both chips use half the
    // height as radius, which gives pill ends.
    if (button.getToggleState())
        paintLitChip (g, { 2.6f, 2.6f, juce::jmax (0.0f, w - 1.2f), juce::jmax (0.0f, h - 1.2f) },
                      accent, accentHighlight, h / 2.0f, down);
    else
        paintGlassChip (g, { 2.0f, 2.0f, w, h }, h / 2.0f, highlighted, down);

    // false: only focus on the button itself shows the ring, not focus on a child.
    if (button.hasKeyboardFocus (false))
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0xa6));
        // The ring lies 1.4 pixels outside the chip on every side (origin 0.6 against 2.0, 2.8
        // extra size). Its radius grows by the same 1.4 so it stays concentric with the pill ends.
        g.drawRoundedRectangle ({ 0.6f, 0.6f, juce::jmax (0.0f, w + 2.8f), juce::jmax (0.0f, h + 2.8f) },
                                h / 2.0f + 1.4f, 1.2f);
    }
}

juce::Font GlassLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    // Fixed bold size with extra tracking, whatever the button height.
    return makeKernedFont (10.5f, 0.08f, true);
}

void GlassLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    juce::Graphics::ScopedSaveState saved (g);
    DisabledFade fade (g, button);

    // Going through the virtual getTextButtonFont means a subclass that overrides it changes the
    // drawn text as well.
    g.setFont (getTextButtonFont (button, button.getHeight()));

    const auto text = button.getButtonText();
    // 4-pixel inset on each side; the width is zero on buttons narrower than 8.
    const auto w = juce::jmax (0, button.getWidth() - 8);
    const auto h = juce::jmax (0, button.getHeight());

    auto drawAt = [&] (int yOffset)
    {
        // At most one line, fitted to the box by drawFittedText.
        g.drawFittedText (text, 4, yOffset, w, h, juce::Justification::centred, 1);
    };

    if (button.getToggleState())
    {
        // Engraved: a dark copy one pixel down, then the ink text.
        g.setColour (accent.darker (0.55f).withAlpha ((juce::uint8) 0x8c));
        // The dark copy goes first so the ink text lands over it.
        drawAt (1);
        g.setColour (palette::ink);
        drawAt (0);
    }
    else
    {
        // Untoggled text brightens on hover; the down flag is not used for text.
        g.setColour (highlighted ? palette::textBright : palette::text);
        drawAt (0);
    }
}

//==============================================================================
juce::Font GlassLookAndFeel::getPopupMenuFont()
{
    // Regular weight, unlike the bold button and combo-box fonts.
    return makeFont (13.0f, false);
}

//==============================================================================
void GlassLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int,
                                     int, juce::ComboBox& box)
{
    // Inset 0.8 per side so the 8-pixel-radius chip and its focus ring fit the bounds. A 120 x 28
    // box gives a 118.4 x 26.4 chip.
    const auto w = juce::jmax (0.0f, (float) width - 1.6f);
    const auto h = juce::jmax (0.0f, (float) height - 1.6f);
    const juce::Rectangle<float> area { 0.8f, 0.8f, w, h };

    // Hover is taken from the box alone, children excluded; the button geometry arguments go
    // unused.
    paintGlassChip (g, area, 8.0f, box.isMouseOver (false), isButtonDown);

    // true: focus on a child, such as the box's own label, also shows the ring.
    if (box.hasKeyboardFocus (true))
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0xa6));
        g.drawRoundedRectangle (area, 8.0f, 1.0f);
    }

    // The chevron centre sits 14 pixels in from the chip's right edge and 1.3 below its middle.
    // For the 120 x 28 box that is (105.2, 14.5), and the three points make a downward V 8 wide
    // and 4.5 deep.
    const auto ax = w + 0.8f - 14.0f;
    const auto ay = h / 2.0f + 1.3f;
    juce::Path chevron;
    chevron.startNewSubPath (ax - 4.0f, ay - 2.0f);
    chevron.lineTo (ax, ay + 2.5f);
    chevron.lineTo (ax + 4.0f, ay - 2.0f);

    g.setColour (palette::muted);
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font GlassLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    // Same bold size as the button font, with slightly less tracking.
    return makeKernedFont (10.5f, 0.06f, true);
}

//==============================================================================
void GlassLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // A slider's text box is its child, so a slider parent marks a value label; dynamic_cast
    // yields null for any other parent and for none.
    auto* slider = dynamic_cast<juce::Slider*> (label.getParentComponent());

    if (slider == nullptr)
    {
        juce::LookAndFeel_V4::drawLabel (g, label);
        return;
    }

    // The text editor shows the value while editing, so painting the text as well would show it
    // twice.
    if (label.isBeingEdited())
        return;

    // Disabled value text is dimmed by alpha.
    g.setColour (label.isEnabled() ? palette::textBright : palette::textBright.withAlpha ((juce::uint8) 0x66));
    g.setFont (makeFont (sliderValueFontHeight (*slider), true));
    // One line over the label's full bounds; the label's border size is not applied.
    g.drawFittedText (label.getText(), 0, 0, label.getWidth(), label.getHeight(), label.getJustificationType(), 1);
}

juce::Font GlassLookAndFeel::getLabelFont (juce::Label& label)
{
    // Same font as drawLabel's slider branch, so the label measures the text the way it is
    // painted.
    if (auto* slider = dynamic_cast<juce::Slider*> (label.getParentComponent()))
        return makeFont (sliderValueFontHeight (*slider), true);

    return label.getFont();
}
} // namespace drovel3::glass
