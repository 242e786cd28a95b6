/*
 * A segmented selector that shows one label per segment, laid out horizontally or vertically, for
 * a parameter whose plain value is a segment index. The ParameterAttachment turns host values into
 * the selected index. Clicks, wheel and arrow keys send new indices back as complete host
 * gestures. The hit test and the painting share one track layout below an optional title band.
 */
#include "toolkit/SegmentSelector.h"

#include "toolkit/AccessibleText.h"
#include "toolkit/GlassChipPainters.h"
#include "toolkit/GlassPalette.h"

#include <cmath>

namespace drovel3::glass
{
SegmentSelector::SegmentSelector (juce::RangedAudioParameter& parameterIn, const juce::StringArray& labelsIn,
                                  bool verticalIn, juce::String titleIn)
    : parameter (parameterIn),
      labels (labelsIn),
      vertical (verticalIn),
      title (std::move (titleIn)),
      attachment (parameterIn, [this] (float value) { parameterChanged (value); }, nullptr)
{
    // Screen readers get the title, or "Selector" when there is none, with all labels as the
    // description.
    setAccessibleText (*this, title.isNotEmpty() ? title : juce::String ("Selector"),
                       labels.joinIntoString (", "));
    setWantsKeyboardFocus (true);
    attachment.sendInitialUpdate();
}

SegmentSelector::~SegmentSelector() = default;

void SegmentSelector::parameterChanged (float value)
{
    // Rounded half away from zero; NaN and negatives land on the first segment.
    double index = std::round ((double) value);
    // -0.3 rounds to -0, which passes the test and casts to 0, while NaN fails every comparison
    // and is set to 0.
    if (! (index >= 0.0))
        index = 0.0;
    selected = (int) juce::jmin (index, (double) lastIndex());
    repaint();
}

float SegmentSelector::trackTop() const noexcept
{
    if (title.isEmpty())
        return 0.0f;

    const int h = getHeight();
    const int titleBand = juce::jmin (h, 15);
    // With a title the track starts at 17, or at the height when that is smaller, the same top
    // that segmentAt uses.
    return (float) (titleBand + juce::jmin (h - titleBand, 2));
}

int SegmentSelector::segmentAt (juce::Point<int> p) const
{
    const int w = getWidth();
    const int h = getHeight();
    const int top = title.isNotEmpty() ? juce::jmin (h, 17) : 0;
    const int trackHeight = h - top;

    if (p.x < 0 || p.y < top || p.x >= w || p.y >= top + trackHeight)
        return -1;

    const int n = juce::jmax (1, labels.size());
    // Example: 4 labels and width 200 put x 130 at 4 × 130 / 200 = 2.6, so segment 2.
    const double f = vertical ? (double) n * (p.y - top) / trackHeight
                              : (double) n * p.x / w;
    const int index = (int) f;
    return index < 0 ? 0 : juce::jmin (index, lastIndex());
}

void SegmentSelector::selectAsGesture (int target)
{
    // Not ParameterAttachment::setValueAsCompleteGesture: it stays silent when the
    // value does not change, and a click on the selected segment must reach the host.
    attachment.beginGesture();
    // The index is sent as a plain value and normalised by the parameter's own range.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) target));
    attachment.endGesture();
}

void SegmentSelector::mouseMove (const juce::MouseEvent& event)
{
    const int h = segmentAt (event.getPosition());
    if (h != hovered)
    {
        hovered = h;
        repaint();
    }
}

void SegmentSelector::mouseExit (const juce::MouseEvent&)
{
    hovered = -1;
    repaint();
}

void SegmentSelector::mouseDown (const juce::MouseEvent& event)
{
    const int index = segmentAt (event.getPosition());
    if (index >= 0)
        selectAsGesture (index); // also when already selected: the host sees the click
}

void SegmentSelector::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& details)
{
    // The current time rather than the event's: hosts stamp wheel events unreliably.
    const int steps = wheel.steps (details, juce::Time::currentTimeMillis());
    if (steps == 0)
        return;

    // A positive step count moves toward the first segment, and the result is clamped to the valid
    // indices.
    const int target = juce::jlimit (0, lastIndex(), selected - steps);
    if (target != selected)
        selectAsGesture (target);
}

bool SegmentSelector::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    int move = 0;
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::upKey)
        move = -1;
    else if (code == juce::KeyPress::rightKey || code == juce::KeyPress::downKey)
        move = 1;

    const auto mods = key.getModifiers();
    // Any modifier leaves the key to other handlers, while an unmodified arrow is consumed even at
    // either end.
    if (move == 0 || mods.isShiftDown() || mods.isCtrlDown() || mods.isCommandDown() || mods.isAltDown())
        return false;

    const int target = juce::jlimit (0, lastIndex(), selected + move);
    if (target != selected)
        selectAsGesture (target);
    return true;
}

void SegmentSelector::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const float top = trackTop();
    const float trackHeight = h - top;
    const int n = juce::jmax (1, labels.size());
    const float segW = w / (float) n;
    const float segH = trackHeight / (float) n;

    if (title.isNotEmpty())
    {
        g.setColour (palette::muted);
        g.setFont (makeKernedFont (9.5f, 0.12f, true));
        g.drawText (title, juce::Rectangle<float> (0.0f, 0.0f, w, (float) juce::jmin (getHeight(), 15)),
                    juce::Justification::centred, true);
    }

    // Horizontal tracks get fully round ends, and vertical ones a fixed corner radius.
    const float radius = vertical ? 10.0f : trackHeight / 2.0f;
    const juce::Rectangle<float> track (0.0f, top, w, trackHeight);
    g.setColour (palette::panel);
    g.fillRoundedRectangle (track, radius);

    // The shading is clipped to the track and skipped when the track has no area.
    if (trackHeight > 0.0f && w > 0.0f)
    {
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addRoundedRectangle (track, radius);
        g.reduceClipRegion (clip);

        g.setGradientFill (juce::ColourGradient (palette::black.withAlpha ((juce::uint8) 0x47), w / 2.0f, top,
                                                 palette::black.withAlpha ((juce::uint8) 0), w / 2.0f,
                                                 top + 0.4f * trackHeight, false));
        g.fillRect (juce::Rectangle<float> (0.0f, top, w, 0.4f * trackHeight));

        g.setColour (palette::white.withAlpha ((juce::uint8) 0x0b));
        g.fillRect (juce::Rectangle<float> (2.0f, top + trackHeight - 1.2f, juce::jmax (0.0f, w - 4.0f), 1.0f));
    }

    g.setColour (palette::rim.withAlpha ((juce::uint8) 0xe6));
    g.drawRoundedRectangle ({ 0.5f, top + 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, trackHeight - 1.0f) },
                            radius, 1.0f);

    if (hasKeyboardFocus (false))
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0xa6));
        g.drawRoundedRectangle ({ -1.4f, top - 1.4f, juce::jmax (0.0f, w + 2.8f), juce::jmax (0.0f, trackHeight + 2.8f) },
                                radius + 1.4f, 1.2f);
    }

    // The lit chip is the selected segment's area inset by 2.5 on each side.
    const auto s = (float) selected;
    const auto chip = vertical
        ? juce::Rectangle<float> (2.5f, top + s * segH + 2.5f, juce::jmax (0.0f, w - 5.0f), juce::jmax (0.0f, segH - 5.0f))
        : juce::Rectangle<float> (s * segW + 2.5f, top + 2.5f, juce::jmax (0.0f, segW - 5.0f), juce::jmax (0.0f, trackHeight - 5.0f));
    paintLitChip (g, chip, accent, accentHighlight, chip.getHeight() / 2.0f, false);

    g.setFont (makeKernedFont (10.5f, 0.08f, true));
    for (int i = 0; i < labels.size(); ++i)
    {
        const auto area = vertical ? juce::Rectangle<float> (0.0f, top + (float) i * segH, w, segH)
                                   : juce::Rectangle<float> ((float) i * segW, top, segW, trackHeight);
        // The selected label uses ink, a hovered one bright text, and the rest the muted colour.
        g.setColour (i == selected ? palette::ink : (i == hovered ? palette::textBright : palette::muted));
        g.drawText (labels[i], area, juce::Justification::centred, true);
    }
}
} // namespace drovel3::glass
