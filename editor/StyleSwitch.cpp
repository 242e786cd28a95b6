/*
 * Three radio segments over the style parameter, which the switch paints itself. A segment click
 * writes its index as one complete gesture. The style attachment's callback stores the index and
 * sets the segment toggles without notification, while the latency attachment only sets liveMode.
 * Both callbacks repaint, and paint takes each segment's colours and label from iconColourFor and
 * labelFor.
 */
#include "editor/StyleSwitch.h"

#include "editor/Theme.h"
#include "toolkit/AccessibleText.h"
#include "toolkit/GlassPalette.h"

namespace wendrel::ui
{
namespace
{
constexpr const char* segmentNames[] = { "Smooth", "Split", "Surgical" };
constexpr const char* segmentLabels[] = { "SMOOTH", "SPLIT", "SURGICAL" };
constexpr int surgical = 2;
constexpr int radioGroup = 0x5751; // any id shared by the three segments

// The gain curve of style i in a square of size s whose bottom-left corner is (x0, y0).
juce::Path iconPath (int style, float x0, float y0, float s)
{
    // All three curves rise from the bottom-left to 0.62 s and end level at the top, 0.85 s
    // across. Only the bend differs: quadratic for Smooth, a step at 0.18 s for Split, and a
    // straight line to 0.38 s for Surgical.
    const auto yMid = y0 - 0.62f * s, yTop = y0 - s;
    juce::Path p;
    p.startNewSubPath (x0, y0);
    p.lineTo (x0, yMid);
    if (style == 0)
        p.quadraticTo (x0, yTop, x0 + 0.38f * s, yTop);
    else if (style == 1)
    {
        p.lineTo (x0 + 0.18f * s, yMid);
        p.lineTo (x0 + 0.18f * s, yTop);
    }
    else
        p.lineTo (x0 + 0.38f * s, yTop);
    p.lineTo (x0 + 0.85f * s, yTop);
    return p;
}
} // namespace

StyleSwitch::StyleSwitch (juce::RangedAudioParameter& styleParameter, juce::RangedAudioParameter& latencyParameter)
    : styleAttachment (styleParameter, [this] (float value) { styleChanged (value); }),
      latencyAttachment (latencyParameter, [this] (float value) { latencyChanged (value); })
{
    for (size_t i = 0; i < segments.size(); ++i)
    {
        const juce::String name (segmentNames[i]);
        segments[i] = std::make_unique<InvisibleSegmentButton> (name, "Select " + name + " reduction style");
    }
    // Surgical is shown until sendInitialUpdate below replaces it with the parameter's value.
    selectedStyle = surgical;
    liveMode = false;

    setTitle ("Style");
    setTooltip (juce::String::fromUTF8 ("STYLE \xe2\x80\x94 Smooth tilt, Split band or Surgical per-ess reduction; "
                                        "in Live mode Surgical runs as Split"));

    for (size_t i = 0; i < segments.size(); ++i)
    {
        auto& segment = *segments[i];
        const juce::String name (segmentNames[i]);
        segment.setButtonText (name);
        drovel3::glass::setAccessibleText (segment, "Style " + name, "Select " + name + " reduction style");
        segment.setRadioGroupId (radioGroup);
        segment.setClickingTogglesState (true);
        // The attachment sends a gesture only when the value changes, so the
        // segment turned off by the radio group sends nothing.
        segment.onClick = [this, i] { styleAttachment.setValueAsCompleteGesture ((float) i); };
        addAndMakeVisible (segment);
    }

    // Sent after the segments exist so the first styleChanged can set their toggles.
    styleAttachment.sendInitialUpdate();
    latencyAttachment.sendInitialUpdate();
}

StyleSwitch::~StyleSwitch()
{
    for (auto& segment : segments)
        segment.reset();
}

void StyleSwitch::styleChanged (float value)
{
    selectedStyle = juce::roundToInt (value);
    for (size_t i = 0; i < segments.size(); ++i)
        if (segments[i] != nullptr)
            segments[i]->setToggleState (selectedStyle == (int) i, juce::dontSendNotification);
    repaint();
}

void StyleSwitch::latencyChanged (float value)
{
    // Any value above 0.5 counts as Live: 1 does, 0 does not.
    liveMode = value > 0.5f;
    repaint();
}

juce::String StyleSwitch::labelFor (int index) const
{
    if (index == surgical && selectedStyle == surgical && liveMode)
        return "SPLIT*";
    return segmentLabels[index];
}

juce::Colour StyleSwitch::iconColourFor (int index) const
{
    // The selected segment uses the accent, or the liveHint tint for a selected Surgical in Live
    // mode. A hovered unselected segment uses the text colour, and the rest use the dim colour at
    // partial alpha.
    if (index == selectedStyle)
        return liveMode && selectedStyle == surgical ? theme::liveHint() : theme::accent;
    if (segments[(size_t) index]->isOver())
        return drovel3::glass::palette::text;
    return drovel3::glass::palette::dim.withAlpha ((juce::uint8) 0x8c);
}

void StyleSwitch::resized()
{
    // Three equal thirds, with the last taking the remainder: a width of 100 gives 33, 33 and 34.
    const int w = getWidth(), h = juce::jmax (0, getHeight());
    const int third = juce::jmax (0, w / 3);
    for (int i = 0; i < 3; ++i)
    {
        const int width = i < 2 ? third : juce::jmax (0, w - 2 * third);
        segments[(size_t) i]->setBounds (i * third, 0, width, h);
    }
}

void StyleSwitch::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto segW = w / 3.0f;
    // Icon size is the smaller of 0.6 of the height and 0.44 of a segment's width. For example, 30
    // px high and 60 px per segment gives min(18, 26.4) = 18.
    const auto s = juce::jmin (0.6f * h, 0.44f * segW);
    const auto font = drovel3::glass::makeKernedFont (9.5f, 0.04f, true);

    for (int i = 0; i < 3; ++i)
    {
        const bool selected = i == selectedStyle;
        const auto segX = (float) i * segW;
        // The curve spans 0 to 0.85 s across, so starting 0.42 s left of centre roughly centres
        // it; y0 is its bottom edge, 0.52 s below the middle.
        const auto x0 = segX + segW / 2.0f - 0.42f * s;
        const auto y0 = h / 2.0f + 0.52f * s;
        const auto c = iconColourFor (i);
        const auto icon = iconPath (i, x0, y0, s);

        // A wide, translucent stroke under the normal one gives the selected icon a glow.
        if (selected)
        {
            g.setColour (c.withAlpha ((juce::uint8) 0x33));
            g.strokePath (icon, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
        }
        g.setColour (c);
        g.strokePath (icon, juce::PathStrokeType (selected ? 1.9f : 1.2f, juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::butt));

        // Keyboard focus on a segment shows as a rounded outline inset 2 px within its third.
        if (segments[(size_t) i]->hasKeyboardFocus (true))
        {
            g.setColour (theme::accent.withAlpha ((juce::uint8) 0xb2));
            g.drawRoundedRectangle ({ segX + 2.0f, 2.0f, juce::jmax (segW - 4.0f, 0.0f), juce::jmax (h - 4.0f, 0.0f) },
                                    4.0f, 1.0f);
        }

        g.setFont (font);
        g.setColour (selected ? drovel3::glass::palette::text : drovel3::glass::palette::dim);
        // Labels sit in a 12 px strip along the bottom edge of each segment.
        g.drawText (labelFor (i), juce::Rectangle<float> (segX, h - 12.0f, segW, 12.0f),
                    juce::Justification::centred, false);
    }
}
} // namespace wendrel::ui
