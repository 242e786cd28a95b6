/*
 * Builds a rotary parameter knob paired with a typed value box, plus the text formatting and
 * parsing for both. The free functions map a parameter id to its unit and convert between plain
 * values and display text, shifting absThreshold by a display offset in both directions. ExactKnob
 * ties the slider and the box to the same parameter. Each side ends the other's edit before it
 * acts, and all edits end when the knob is hidden or destroyed. setStored dims the controls and
 * adds a suffix to the caption. resized stacks label, knob and box, or puts the knob on the left
 * in compact mode.
 */
#include "editor/ExactKnob.h"

#include "editor/Theme.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"
#include "toolkit/FeelSliderAttachment.h"
#include "toolkit/GlassPalette.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace wendrel::ui
{
namespace
{
bool isAbsThreshold (const juce::String& id) { return id == params::ids::absThreshold; }

// After the debug assertion it throws, so no knob is ever built without a parameter behind it.
juce::RangedAudioParameter& parameterOf (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    if (auto* p = tree.getParameter (id))
        return *p;

    jassertfalse; // a knob for a parameter that does not exist
    throw std::invalid_argument ("no parameter " + id.toStdString());
}

const juce::String storedSuffix { juce::CharPointer_UTF8 (" \xc2\xb7 STORED") };
} // namespace

// Any id not listed here falls back to percent.
juce::String knobUnit (const juce::String& id)
{
    if (isAbsThreshold (id))
        return "dBFS";

    if (id == params::ids::range || id == params::ids::output || id == params::ids::thresholdOffset)
        return "dB";

    return "%";
}

juce::String formatKnobValue (const juce::String& id, float plainValue)
{
    // Example: range 6.004 shows as "6.00 dB". absThreshold first has the display offset
    // subtracted.
    auto x = static_cast<double> (plainValue);

    if (isAbsThreshold (id))
        x -= static_cast<double> (params::absThresholdDisplayOffset);

    if (std::abs (x) < 0.005)
        x = 0.0; // "-0.00" would read as a real negative value

    return juce::String (x, 2) + " " + knobUnit (id);
}

std::optional<float> parseKnobText (const juce::String& id, const juce::String& text)
{
    // The offset is added back only when parsing succeeded, turning the display value into a plain
    // value again.
    auto value = drovel3::ui::parseNumber (text, knobUnit (id));

    if (value.has_value() && isAbsThreshold (id))
        *value += params::absThresholdDisplayOffset;

    return value;
}

//==============================================================================
ExactKnob::ExactKnob (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, juce::String labelText,
                      double doubleClickValue, drovel3::ui::FeelSpec feel, bool isCompact)
    : valueEntry (parameterOf (tree, parameterId), labelText, labelText, nullptr),
      label (std::move (labelText)),
      compact (isCompact)
{
    setName (label);
    // The reset value travels in the feel, so the slider and the box reset to the same value.
    feel.doubleClickValue = doubleClickValue;

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setVelocityBasedMode (true);
    slider.setVelocityModeParameters (0.85, 1, 0.05);

    if (feel.doubleClickResets)
        slider.setDoubleClickReturnValue (true, doubleClickValue);

    slider.setNumDecimalPlacesToDisplay (1);
    slider.setName (label);
    slider.setTitle (label);
    slider.setWantsKeyboardFocus (true);
    slider.setFeel (feel);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    valueEntry.setShowName (false);
    valueEntry.setFeel (feel);
    // The lambdas capture the id by value, so they keep working after the constructor's argument
    // is gone.
    valueEntry.setTextConversion ([parameterId] (float v) { return formatKnobValue (parameterId, v); },
                                  [parameterId] (const juce::String& t) { return parseKnobText (parameterId, t); });
    valueEntry.setColours (juce::Colour (0xff0b1015u), drovel3::glass::palette::textBright, theme::accent);

    juce::Component::SafePointer<ExactKnob> self (this);

    // Each side ends the other's edit before it changes anything.
    slider.onInteraction = [this, self]
    {
        // Ending the box's gesture may reach the host and destroy the knob, hence the check before
        // cancelEdit.
        valueEntry.coalescer.endGesture();

        if (self != nullptr)
            valueEntry.cancelEdit();
    };

    valueEntry.onInteraction = [this, self]
    {
        if (self != nullptr)
            slider.endDrag();
    };

    addAndMakeVisible (slider);
    addAndMakeVisible (valueEntry);

    // Ends drags only once JUCE is done with the slider: a host may close the editor there.
    attachment = std::make_unique<drovel3::ui::FeelSliderAttachment> (parameterOf (tree, parameterId), slider,
                                                                      tree.undoManager);
}

// Closes any open box gesture and slider drag so none stays open after the knob is gone.
ExactKnob::~ExactKnob()
{
    endEdits();
}

// The box goes first, then the slider, with a check after each step that can run host code.
void ExactKnob::endEdits()
{
    juce::Component::SafePointer<ExactKnob> self (this);
    valueEntry.coalescer.endGesture();

    if (self == nullptr)
        return;

    valueEntry.cancelEdit();

    if (self != nullptr)
        slider.endDrag();
}

void ExactKnob::setStored (bool shouldBeStored, const juce::String& reason)
{
    stored = shouldBeStored;
    // Stored mode dims the knob more than the box and adds the reason to the box tooltip.
    slider.setAlpha (stored ? 0.5f : 1.0f);
    valueEntry.setAlpha (stored ? 0.65f : 1.0f);
    valueEntry.setTooltip (stored ? slider.getTooltip() + " Stored: " + reason : slider.getTooltip());
    repaint();
}

juce::String ExactKnob::getCaption() const
{
    return stored ? label + storedSuffix : label;
}

void ExactKnob::visibilityChanged()
{
    if (! isVisible())
        endEdits();
}

// Normal layout puts a 15·s label row on top, a box up to 24·s high and 100·s wide centred at the
// bottom, and the knob between. Example: s 1 and 80×120 give label 0–15, an 80 px box at y 96, and
// the knob from 15 to 96. Compact mode puts the knob, up to 42·s wide, on the left and centres the
// box below the label.
void ExactKnob::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto s = uiScale;
    const auto r = [] (float x) { return juce::roundToInt (x); };

    valueEntry.setScale (s);

    if (! compact)
    {
        const auto c = std::min (h, r (15.0f * s));
        labelArea = { 0, 0, w, c };
        const auto b = std::min (h - c, r (24.0f * s));
        const auto bw = std::min (w, r (100.0f * s));
        valueEntry.setBounds ((w - bw) / 2, h - b, bw, b);
        slider.setBounds (0, c, w, h - c - b);
    }
    else
    {
        const auto k = std::min (w, r (42.0f * s));
        slider.setBounds (0, 0, k, h);
        const auto c = std::min (h, r (15.0f * s));
        labelArea = { k, 0, w - k, c };
        const auto b = r (24.0f * s);
        valueEntry.setBounds (k, c + (h - c - b) / 2, w - k, b);
    }

    // The box always repeats the slider's current tooltip.
    valueEntry.setTooltip (slider.getTooltip());
}

void ExactKnob::paint (juce::Graphics& g)
{
    g.setColour (drovel3::glass::palette::muted);
    // The caption font never drops below 9.5 even when uiScale is under 1.
    g.setFont (drovel3::glass::makeKernedFont (std::max (9.5f, 9.5f * uiScale), 0.04f, true));
    g.drawText (getCaption(), labelArea, juce::Justification::centred, true);
}
} // namespace wendrel::ui
