/*
 * Builds the drawer of secondary detector controls: three segment selectors and six knobs bound to
 * tree parameters, plus four attachments that copy the threshold-mode, style, latency-mode and
 * stereo-mode values into fields. Each attachment callback ends in updateStoredStates, which turns
 * those fields into the knobs' stored marks. resized calls updateStoredStates again after laying
 * the knobs out. Layout works in a 500 by 172 design space scaled by the panel's width, and hiding
 * the panel ends any gesture still open on a knob.
 */
#include "editor/DrawerPanel.h"

#include "editor/Theme.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"
#include "toolkit/GlassPalette.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace wendrel::ui
{
namespace
{
namespace ids = params::ids;

// Resolves an id to its parameter; a missing id asserts in debug builds and throws
// std::invalid_argument, so construction fails instead of binding a control to nothing.
juce::RangedAudioParameter& parameterOf (juce::AudioProcessorValueTreeState& tree, const char* id)
{
    if (auto* p = tree.getParameter (id))
        return *p;

    jassertfalse;
    throw std::invalid_argument (std::string ("no parameter ") + id);
}

// Shared Grid feel with zero origin and detent, a 0.1 drag-fine factor, 0.15 snap tolerance and
// double-click reset; only step, fine step, snap interval and detent tolerance differ between the
// three presets below.
drovel3::ui::FeelSpec gridFeel (double step, double fineStep, double snapInterval, double detentTolerance)
{
    drovel3::ui::FeelSpec feel;
    feel.mode = drovel3::ui::FeelSpec::Grid;
    feel.step = step;
    feel.fineStep = fineStep;
    feel.origin = 0.0;
    feel.dragFine = 0.1;
    feel.snapInterval = snapInterval;
    feel.snapTolerance = 0.15;
    feel.detent = 0.0;
    feel.detentTolerance = detentTolerance;
    feel.doubleClickResets = true;
    return feel;
}

drovel3::ui::FeelSpec decibelFeel() { return gridFeel (0.5, 0.1, 1.0, 0.35); }
drovel3::ui::FeelSpec absThresholdFeel() { return gridFeel (1.0, 0.1, 1.0, 0.35); }
drovel3::ui::FeelSpec percentFeel() { return gridFeel (5.0, 1.0, 0.0, 0.0); }

juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// A whole number with the typographic minus sign, as tooltips print it.
juce::String signedWhole (float value)
{
    // Rounds first, so -2.6 becomes "-3" before the ASCII hyphen is replaced.
    return juce::String (juce::roundToInt (value)).replace ("-", utf8 ("\xe2\x88\x92"));
}

juce::String absThresholdTooltip (const juce::RangedAudioParameter& p)
{
    const auto& range = p.getNormalisableRange();
    // The bounds shown come from the parameter's own range shifted by the display offset, so the
    // text follows the range instead of fixed numbers.
    const auto offset = params::absThresholdDisplayOffset;
    return utf8 ("ABS THR \xe2\x80\x94 the fixed threshold used in Absolute mode; ")
           + signedWhole (range.start - offset) + " to " + signedWhole (range.end - offset) + " dBFS of in-band level";
}
} // namespace

// The attachments are declared after the knobs, so they are built after them and destroyed before
// them; this matters because their callbacks call updateStoredStates, which touches the knobs.
DrawerPanel::DrawerPanel (juce::AudioProcessorValueTreeState& tree)
    : thresholdSelector (parameterOf (tree, ids::thresholdMode), { "RELATIVE", "ABSOLUTE" }, false, "THRESHOLD"),
      latencySelector (parameterOf (tree, ids::latencyMode), { "PRECISE", "LIVE" }, false, "LATENCY"),
      detectSelector (parameterOf (tree, ids::stereoMode), { "STEREO", "MID", "SIDES" }, false, "DETECT"),
      offsetKnob (tree, ids::thresholdOffset, "OFFSET", 0.0, decibelFeel(), true),
      absThresholdKnob (tree, ids::absThreshold, "ABS THR", -30.0, absThresholdFeel(), true),
      linkKnob (tree, ids::channelLink, "LINK", 100.0, percentFeel(), true),
      attackKnob (tree, ids::attackTrim, "ATTACK", 0.0, percentFeel(), true),
      releaseKnob (tree, ids::releaseTrim, "RELEASE", 0.0, percentFeel(), true),
      senseKnob (tree, ids::sensitivity, "SENSE", 50.0, percentFeel(), true),
      thresholdModeAttachment (parameterOf (tree, ids::thresholdMode),
                               [this] (float v) { thresholdModeValue = v; updateStoredStates(); }, nullptr),
      styleAttachment (parameterOf (tree, ids::style),
                       [this] (float v) { styleValue = v; updateStoredStates(); }, nullptr),
      latencyModeAttachment (parameterOf (tree, ids::latencyMode),
                             [this] (float v) { latencyModeValue = v; updateStoredStates(); }, nullptr),
      stereoModeAttachment (parameterOf (tree, ids::stereoMode),
                            [this] (float v) { stereoModeValue = v; updateStoredStates(); }, nullptr)
{
    for (auto* selector : { &thresholdSelector, &latencySelector, &detectSelector })
    {
        selector->accent = theme::accent;
        selector->accentHighlight = theme::accent.brighter (0.3f);
        selector->repaint();
        addAndMakeVisible (*selector);
    }

    for (auto* knob : { &offsetKnob, &absThresholdKnob, &linkKnob, &attackKnob, &releaseKnob, &senseKnob })
        addAndMakeVisible (*knob);

    thresholdSelector.setTooltip (utf8 ("THRESHOLD \xe2\x80\x94 Relative rides the program level (the product); "
                                        "Absolute is fixed dBFS"));
    latencySelector.setTooltip (utf8 ("LATENCY \xe2\x80\x94 Precise adds 4 ms lookahead; Live is zero-latency for tracking"));
    detectSelector.setTooltip (utf8 ("DETECT \xe2\x80\x94 Stereo listens to the mid; Mid processes mid only; "
                                     "Sides processes sides only"));
    offsetKnob.slider.setTooltip (utf8 ("OFFSET \xe2\x80\x94 biases the ride; \xc2\xb1" "12 dB. Double-click resets"));
    absThresholdKnob.slider.setTooltip (absThresholdTooltip (parameterOf (tree, ids::absThreshold)));
    linkKnob.slider.setTooltip (utf8 ("LINK \xe2\x80\x94 100% links channel depth; lower lets each side follow its own esses"));
    attackKnob.slider.setTooltip (utf8 ("ATTACK \xe2\x80\x94 trims the engage speed; \xc2\xb1" "50%"));
    releaseKnob.slider.setTooltip (utf8 ("RELEASE \xe2\x80\x94 trims the release speed; \xc2\xb1" "50%"));
    senseKnob.slider.setTooltip (utf8 ("SENSE \xe2\x80\x94 the detector's operating point; higher hears more, "
                                       "lower demands stronger evidence"));

    // Pushes the current mode values into the four fields so the stored marks match the parameters
    // from the start; until then the fields hold their header defaults.
    thresholdModeAttachment.sendInitialUpdate();
    styleAttachment.sendInitialUpdate();
    latencyModeAttachment.sendInitialUpdate();
    stereoModeAttachment.sendInitialUpdate();

    // The design size; resized divides the width by the same 500 to get its scale.
    setSize (500, 172);
}

DrawerPanel::~DrawerPanel() = default;

void DrawerPanel::endEdits()
{
    // A knob's endEdits can delete this panel, so the safe pointer is checked after each knob and
    // the loop stops once it reads null.
    juce::Component::SafePointer<DrawerPanel> self (this);

    for (auto* knob : { &offsetKnob, &absThresholdKnob, &linkKnob, &attackKnob, &releaseKnob, &senseKnob })
    {
        knob->endEdits();

        if (self == nullptr)
            return;
    }
}

void DrawerPanel::updateStoredStates()
{
    const auto absolute = thresholdModeValue >= 0.5f;
    // Exactly one of the two threshold knobs is stored at a time: OFFSET while the mode value is
    // 0.5 or more, ABS THR below that.
    offsetKnob.setStored (absolute, "Used when threshold mode is Relative; editing prepares that mode.");
    absThresholdKnob.setStored (! absolute, "Used when threshold mode is Absolute; editing prepares that mode.");

    // Link counts as used only when all three hold: latency below 0.5, style above 0.5 and stereo
    // below 0.5; moving latency to 1, for example, marks LINK stored.
    const auto linkUsed = latencyModeValue < 0.5f && styleValue > 0.5f && stereoModeValue < 0.5f;
    linkKnob.setStored (! linkUsed, "Used with Precise Split or Surgical in Stereo; editing prepares that mode.");
}

void DrawerPanel::visibilityChanged()
{
    // Ends any drag, typing or wheel gesture so none stays open on a hidden knob.
    if (! isVisible())
        endEdits();
}

void DrawerPanel::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // At width 500, s is 1, giving an 8 px vertical pad p, a 12 px side pad q, inner width 476, an
    // 18 px title strip t and 44 px rows.
    const auto s = static_cast<float> (w) / 500.0f;
    const auto r = [] (float x) { return juce::roundToInt (x); };

    const auto p = r (8.0f * s);
    const auto q = r (12.0f * s);
    const auto iw = std::max (0, w - 2 * q);
    const auto ih = std::max (0, h - 2 * p);
    const auto t = std::min (ih, r (18.0f * s));
    auto y = p + t;
    auto remaining = ih - t;
    const auto rowHeight = r (44.0f * s);

    struct Row
    {
        juce::Component& selector;
        ExactKnob& first;
        ExactKnob& second;
    };

    const std::array<Row, 3> rows { { { thresholdSelector, offsetKnob, absThresholdKnob },
                                      { latencySelector, senseKnob, attackKnob },
                                      { detectSelector, linkKnob, releaseKnob } } };

    for (const auto& row : rows)
    {
        // Each row takes at most the height still left, so a short panel squeezes later rows to
        // zero; at height 172 the three rows start at y 26 and use 132 of 138 px.
        const auto rh = std::min (remaining, rowHeight);
        auto x = q;
        auto left = iw;

        // Each piece from the left, never wider than what the row has left.
        const auto take = [&] (int wanted)
        {
            const auto width = std::min (left, wanted);
            const auto start = x;
            x += width;
            left -= width;
            return juce::Range<int> (start, start + width);
        };

        const auto place = [&] (juce::Component& c, juce::Range<int> span)
        { c.setBounds (span.getStart(), y, span.getLength(), rh); };

        // At s 1: selector 12 to 162, a 24 px gap, first knob 186 to 326, a 22 px gap, and the
        // second knob takes the remaining 140 px, 348 to 488.
        place (row.selector, take (r (150.0f * s)));
        take (r (24.0f * s));
        place (row.first, take (r (140.0f * s)));
        take (r (22.0f * s));
        place (row.second, take (left));

        y += rh;
        remaining -= rh;
    }

    // setBounds may already have run each knob's resized with the old uiScale, so the new scale is
    // set here and each knob is laid out and repainted again.
    for (auto* knob : { &offsetKnob, &absThresholdKnob, &linkKnob, &attackKnob, &releaseKnob, &senseKnob })
    {
        knob->uiScale = s;
        knob->resized();
        knob->repaint();
    }

    // Laying a knob out gives its value box the plain tooltip again.
    updateStoredStates();
}

void DrawerPanel::paint (juce::Graphics& g)
{
    // Fills the rounded backing, strokes the outline half a pixel in so the 1 px line covers whole
    // pixels, adds a faint top line, then prints the title in the strip resized reserves.
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    g.setColour (juce::Colour (0xfc0d1116u));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 8.0f);

    g.setColour (drovel3::glass::palette::line);
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f), 8.0f, 1.0f);

    g.setColour (juce::Colour (0x0fffffffu));
    g.drawLine (8.0f, 1.0f, w - 8.0f, 1.0f, 1.0f);

    g.setColour (drovel3::glass::palette::muted);
    g.setFont (drovel3::glass::makeKernedFont (9.5f, 0.18f, true));
    // The title box is inset 12 px at each side and at most 14 px tall, both clamped to zero on a
    // tiny panel.
    g.drawText ("DRAWER", juce::Rectangle<int> (12, 4, std::max (0, getWidth() - 24), std::max (0, std::min (getHeight(), 22) - 8)),
                juce::Justification::centredLeft, true);
}
} // namespace wendrel::ui
