// The detection band edited on the analyser: pointer, wheel, keys and the two
// typed value boxes. Every change goes through one coalescer per edge, and every
// step that can run other code checks that the analyser still exists.
#include "editor/EssAnalyzer.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace wendrel::ui
{
namespace
{
// Frequency ratios: one equal-tempered semitone, two semitones (the narrowest width allowed
// between the band edges), and a tenth of a semitone for fine steps.
constexpr double semitone = 1.0594630943592953;
constexpr double twoSemitones = 1.122462048309373;
constexpr double tenthSemitone = 1.0057929410678534; // 2^(1/120)
// Half-width in pixels, on either side of an edge line, that counts as grabbing that edge.
constexpr float edgeReach = 7.0f;

// True only with no modifier or Shift alone, ignoring mouse buttons, so Ctrl, Alt or Command
// combinations fall through to other key handlers.
bool plainOrShift (juce::ModifierKeys mods)
{
    mods = mods.withoutMouseButtons();
    return mods == juce::ModifierKeys() || mods == juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
}

// A chord of left and right buttons is not taken as a band edit.
bool leftOnly (const juce::MouseEvent& e)
{
    return e.mods.isLeftButtonDown() && ! e.mods.isRightButtonDown();
}

// Rounds half away from zero.
double nearest (double x)
{
    return std::round (x);
}
} // namespace

// The low edge is tested before the high edge, so when both lines lie within 7 px of the pointer
// the low edge wins: with xLo 100, xHi 104 and x 102 the result is lowEdge. The body only counts
// strictly between the lines and outside both reaches. Points outside the plot hit nothing.
BandTarget EssAnalyzer::hitTestBand (juce::Point<float> position) const
{
    const auto x = position.x;
    const auto y = position.y;

    if (x < 0.0f || y < 0.0f || x >= getPlotWidth() || y >= getPlotHeight())
        return BandTarget::none;

    const auto xLo = frequencyToX (plainValue (0));
    const auto xHi = frequencyToX (plainValue (1));

    if (std::abs (x - xLo) < edgeReach)
        return BandTarget::lowEdge;

    if (std::abs (x - xHi) < edgeReach)
        return BandTarget::highEdge;

    if (xLo < x && x < xHi)
        return BandTarget::body;

    return BandTarget::none;
}

// Each range keeps the band at least two semitones wide. The low edge runs from 1 kHz to hi /
// 1.1225, capped at 16 kHz and rounded down. The high edge runs from lo × 1.1225, at least 2 kHz
// and rounded up, to 20 kHz. Example: hi 10000 gives a low maximum of floor(8908.99) = 8908; lo
// 4500 gives a high minimum of ceil(5051.08) = 5052.
std::pair<float, float> EssAnalyzer::edgeLimits (int edge) const
{
    if (edge == 0)
        return { 1000.0f, static_cast<float> (std::floor (std::min (plainValue (1) / twoSemitones, 16000.0))) };

    return { static_cast<float> (std::ceil (std::max (plainValue (0) * twoSemitones, 2000.0))), 20000.0f };
}

void EssAnalyzer::setEdge (int edge, float hz)
{
    const auto [minHz, maxHz] = edgeLimits (edge);

    // The range is empty only when the other edge lies far outside its usual span (high below
    // about 1122 Hz, or low above about 17818 Hz). In that case, as with a NaN or infinite value,
    // nothing is sent.
    if (minHz > maxHz || ! std::isfinite (hz))
        return;

    getCoalescer (edge).setValue (juce::jlimit (minHz, maxHz, hz));
}

// Rounds both edges to whole hertz and clamps each into its absolute range. It then raises the
// high edge to at least the low edge × two semitones, rounded up. Example: setBand(9000, 9500)
// sends lo 9000 and hi max(9500, ceil(10102.16)) = 10103. The low edge goes first; its coalescer
// may call into the host, which can destroy the analyser, so the high edge is sent only if it
// still exists.
void EssAnalyzer::setBand (float lo, float hi)
{
    if (! std::isfinite (lo) || ! std::isfinite (hi))
        return;

    const auto newLo = juce::jlimit (1000.0, 16000.0, nearest (lo));
    const auto newHi = juce::jlimit (2000.0, 20000.0, nearest (hi));

    juce::Component::SafePointer<EssAnalyzer> self (this);
    bandLoCoalescer.setValue (static_cast<float> (newLo));

    if (self != nullptr)
        bandHiCoalescer.setValue (static_cast<float> (std::max (newHi, std::ceil (newLo * semitone * semitone))));
}

// Scales both edges by one factor, keeping hi/lo (the width on a log axis). The factor is clamped
// so neither edge leaves its range. Example: lo 4500, hi 10000 allow [max(0.2, 0.222), min(2,
// 3.556)] = [0.222, 2], so the band moves between 1000–2222 Hz and 9000–20000 Hz. A start band
// narrower than two semitones, beyond 0.01 Hz of slack, is left alone.
void EssAnalyzer::moveBand (double lo, double hi, double factor)
{
    if (hi < lo * semitone * semitone - 0.01)
        return;

    const auto lowest = std::max (2000.0 / hi, 1000.0 / lo);
    const auto highest = std::min (20000.0 / hi, 16000.0 / lo);
    factor = std::max (std::min (factor, highest), lowest);
    setBand (static_cast<float> (factor * lo), static_cast<float> (factor * hi));
}

// Later drag steps are measured from these start values, so the whole-hertz rounding in setBand
// does not build up over many moves.
void EssAnalyzer::beginBandDrag (float x)
{
    dragStartX = dragVirtualX = dragLastX = x;
    dragStartLo = plainValue (0);
    dragStartHi = plainValue (1);
}

// The wheel remainder is cleared so a partial notch left over does not leak into the next gesture.
// Either endGesture can reach the host and destroy the analyser, hence a check after each. The
// idle timeout of 400 replaces the INT_MAX that a drag sets.
void EssAnalyzer::endBandGesture()
{
    dragTarget = -1;
    wheelAccumulator.remainder = 0.0f;

    juce::Component::SafePointer<EssAnalyzer> self (this);
    bandLoCoalescer.endGesture();

    if (self == nullptr)
        return;

    bandHiCoalescer.endGesture();

    if (self == nullptr)
        return;

    bandLoCoalescer.setIdleTimeout (400);
    bandHiCoalescer.setIdleTimeout (400);
}

// Returns false when ending a box's gesture destroyed the analyser, so callers stop at once. Each
// box has its pending gesture ended before its typing is dropped; missing boxes are skipped.
bool EssAnalyzer::closeValueEntries()
{
    juce::Component::SafePointer<EssAnalyzer> self (this);

    for (auto& box : valueEntries)
    {
        if (box == nullptr)
            continue;

        box->coalescer.endGesture();

        if (self == nullptr)
            return false;

        box->cancelEdit(); // leaves typing without committing
    }

    return true;
}

// Pointer and wheel gestures are closed first, then the value boxes.
void EssAnalyzer::finishBandEdit()
{
    juce::Component::SafePointer<EssAnalyzer> self (this);
    endBandGesture();

    if (self != nullptr)
        closeValueEntries();
}

// The boxes follow the band, so each show also moves them to the band's current position.
void EssAnalyzer::showValueEntries (bool shouldShow)
{
    valueEntriesShown = shouldShow;

    for (auto& box : valueEntries)
        box->setVisible (shouldShow);

    layoutValueEntries();
}

// The scale s grows with width, from 1 at 1100 px to 1.35 at about 1485 px. The pair is 202·s wide
// with a 6·s gap, centred under the midpoint of the edge lines. Example: width 1100 gives s 1 and
// boxes of (202 − 6) / 2 = 98 px, the second starting 104 px right of the first.
void EssAnalyzer::layoutValueEntries()
{
    if (valueEntries[0] == nullptr || valueEntries[1] == nullptr)
        return;

    const auto s = juce::jlimit (1.0f, 1.35f, static_cast<float> (getWidth()) / 1100.0f);
    const auto total = juce::roundToInt (202.0f * s);
    const auto height = juce::roundToInt (42.0f * s);
    const auto gap = juce::roundToInt (6.0f * s);
    const auto each = (total - gap) / 2;

    const auto centre = (frequencyToX (plainValue (0)) + frequencyToX (plainValue (1))) / 2.0f;
    // When the plot is too narrow for the pair plus margins, the upper bound falls back to 6, so
    // jlimit keeps a valid range and the boxes pin to the left.
    const auto highestLeft = std::max (getPlotWidth() - static_cast<float> (total) - 6.0f, 6.0f);
    const auto left = juce::roundToInt (juce::jlimit (6.0f, highestLeft, centre - static_cast<float> (total) / 2.0f));

    for (int i = 0; i < 2; ++i)
    {
        auto& box = *valueEntries[(size_t) i];
        box.setScale (juce::jlimit (0.75f, 2.5f, s));
        box.setBounds (left + i * (each + gap), 26, each, height);
    }
}

// Follows the target last stored by mouseMove; outside the band the text is empty.
juce::String EssAnalyzer::getTooltip()
{
    if (hoverTarget == static_cast<int> (BandTarget::body))
        return juce::String::fromUTF8 ("DETECTION BAND \xe2\x80\x94 drag to move both edges, width kept; wheel widens or narrows "
                                       "it around its centre; Shift = fine; double-click resets");

    if (hoverTarget == static_cast<int> (BandTarget::lowEdge) || hoverTarget == static_cast<int> (BandTarget::highEdge))
        return juce::String::fromUTF8 ("BAND EDGE \xe2\x80\x94 drag to move this edge of the detection band; Shift = fine, "
                                       "double-click resets");

    return {};
}

//==============================================================================
void EssAnalyzer::mouseMove (const juce::MouseEvent& e)
{
    // Cursor and repaint change only when the target changes, so moving within one target does no
    // work. Any edge (target 0 or 1) shows a resize cursor and the body a hand.
    const auto target = static_cast<int> (hitTestBand (e.position));

    if (target == hoverTarget)
        return;

    hoverTarget = target;
    setMouseCursor (target == static_cast<int> (BandTarget::body) ? juce::MouseCursor::DraggingHandCursor
                    : target >= 0                                 ? juce::MouseCursor::LeftRightResizeCursor
                                                                  : juce::MouseCursor::NormalCursor);
    repaint();
}

void EssAnalyzer::mouseExit (const juce::MouseEvent&)
{
    if (hoverTarget == -1)
        return;

    hoverTarget = -1;
    repaint();
}

// Any earlier drag, wheel gesture or typing is closed before the new target is chosen, so a click
// never joins an old gesture. A click outside the band clears the selection and hides the boxes.
// Taking focus runs other components' focus handlers, hence the check after it.
void EssAnalyzer::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled() || ! leftOnly (e))
        return;

    const auto target = static_cast<int> (hitTestBand (e.position));
    juce::Component::SafePointer<EssAnalyzer> self (this);
    finishBandEdit();

    if (self == nullptr)
        return;

    selectedTarget = target;
    showValueEntries (target != -1);

    if (target == -1)
        return;

    grabKeyboardFocus();

    if (self == nullptr)
        return;

    dragTarget = target;
    beginBandDrag (e.position.x);
}

// A virtual pointer moves by the real movement, or a quarter of it with Shift, so pressing or
// releasing Shift mid-drag causes no jump. The factor is (20000/24) raised to offset / plot width.
// Example: a quarter of the plot width to the right gives 833.3^0.25 ≈ 5.37, applied to the start
// edges.
void EssAnalyzer::mouseDrag (const juce::MouseEvent& e)
{
    if (dragTarget == -1 || ! leftOnly (e))
        return;

    const auto dx = e.position.x - dragLastX;

    if (dx == 0.0f)
        return;

    dragVirtualX += dx * (e.mods.isShiftDown() ? 0.25f : 1.0f);
    dragLastX = e.position.x;

    // No idle close while the pointer holds the band.
    bandLoCoalescer.setIdleTimeout (INT_MAX);
    bandHiCoalescer.setIdleTimeout (INT_MAX);

    const auto plotW = static_cast<double> (getPlotWidth());
    // A zero-width plot gives factor 1 instead of a division by zero.
    const auto factor = plotW > 0.0 ? std::pow (20000.0 / 24.0, static_cast<double> (dragVirtualX - dragStartX) / plotW) : 1.0;

    juce::Component::SafePointer<EssAnalyzer> self (this);

    if (dragTarget == static_cast<int> (BandTarget::body))
        moveBand (dragStartLo, dragStartHi, factor);
    else
        setEdge (dragTarget, static_cast<float> (factor * (dragTarget == 0 ? dragStartLo : dragStartHi)));

    if (self != nullptr)
        repaint();
}

// Releasing the button closes the gesture.
void EssAnalyzer::mouseUp (const juce::MouseEvent&)
{
    endBandGesture();
}

// Losing focus also closes the gesture, so no gesture stays open in the host.
void EssAnalyzer::focusLost (FocusChangeType)
{
    endBandGesture();
}

// Resets the band to 4.5–10 kHz, or the clicked edge to its end of that band, after closing
// whatever the first click started. It then begins a fresh drag from the reset values, so holding
// after the double-click keeps dragging.
void EssAnalyzer::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isEnabled() || ! leftOnly (e))
        return;

    const auto target = static_cast<int> (hitTestBand (e.position));

    if (target == -1)
        return;

    juce::Component::SafePointer<EssAnalyzer> self (this);
    finishBandEdit();

    if (self == nullptr)
        return;

    if (target == static_cast<int> (BandTarget::body))
        setBand (4500.0f, 10000.0f);
    else
        setEdge (target, target == 0 ? 4500.0f : 10000.0f);

    if (self == nullptr)
        return;

    endBandGesture(); // the reset is a gesture of its own

    if (self == nullptr)
        return;

    dragTarget = selectedTarget = target;
    beginBandDrag (e.position.x);
}

// Only a wheel over the band, without Ctrl, Alt or a held button, edits it. Any other wheel goes
// to the Component base, which passes it to the parent.
void EssAnalyzer::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabled() || e.mods.isCtrlDown() || e.mods.isAltDown() || e.mods.isAnyMouseButtonDown()
        || hitTestBand (e.position) == BandTarget::none)
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    applyWheelSteps (e, wheel);
}

// Widens or narrows the band around its geometric centre sqrt(lo × hi). half is the ratio from the
// centre to each edge; nextStep moves it one step per notch, and it is floored at one semitone so
// the band stays two semitones wide. Example: lo 4500, hi 10000 give centre 6708.2 and half
// 1.4907, about 6.91 semitones on the step grid.
void EssAnalyzer::applyWheelSteps (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! closeValueEntries())
        return;

    const auto steps = wheelAccumulator.steps (wheel, e.eventTime.toMilliseconds());

    if (steps == 0)
    {
        // An open gesture stays alive.
        juce::Component::SafePointer<EssAnalyzer> self (this);
        // The low edge is touched first; the high edge only if the analyser survived that call.
        bandLoCoalescer.touch();

        if (self != nullptr)
            bandHiCoalescer.touch();

        return;
    }

    const auto step = e.mods.isShiftDown() ? tenthSemitone : semitone;
    // Flooring lo at 1 Hz keeps the logs and divisions finite. Holding hi at least two semitones
    // above lo keeps half at one semitone or more.
    const auto lo = std::max (plainValue (0), 1.0);
    const auto hi = std::max (plainValue (1), lo * semitone * semitone);
    const auto centre = std::sqrt (lo * hi);
    auto half = std::sqrt (hi / lo);

    for (int n = 0; n < std::abs (steps); ++n)
        half = std::pow (step, drovel3::ui::nextStep (std::log (half) / std::log (step), steps));

    half = std::max (half, semitone);

    juce::Component::SafePointer<EssAnalyzer> self (this);
    setBand (static_cast<float> (centre / half), static_cast<float> (centre * half));

    if (self != nullptr)
        repaint();
}

// Hiding the analyser ends any open edit.
void EssAnalyzer::visibilityChanged()
{
    if (! isVisible())
        finishBandEdit();
}

// Escape works without a selection and also hides the boxes. Return and the arrows need a selected
// target. Other keys, and any modifier besides Shift, return false so a parent can handle them.
bool EssAnalyzer::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    if (! plainOrShift (mods))
        return false;

    const auto code = key.getKeyCode();
    juce::Component::SafePointer<EssAnalyzer> self (this);

    if (code == juce::KeyPress::escapeKey)
    {
        finishBandEdit();

        if (self != nullptr)
        {
            showValueEntries (false);
            repaint();
        }

        return true;
    }

    if (selectedTarget == -1)
        return false;

    if (code == juce::KeyPress::returnKey)
    {
        // After Escape the boxes are hidden: show them as a click would, or the
        // user would type blind into a box nobody sees.
        showValueEntries();
        // A selected body types into the low-edge box.
        valueEntries[selectedTarget == static_cast<int> (BandTarget::highEdge) ? 1 : 0]->beginEdit();
        return true;
    }

    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        applyArrowKey (code == juce::KeyPress::rightKey, mods.isShiftDown());
        return true;
    }

    return false;
}

// One semitone per press, or a tenth with Shift; the body moves as a whole, an edge alone.
// Example: right arrow on a 4500 Hz low edge sends about 4767.6 Hz, clamped by edgeLimits and not
// rounded.
void EssAnalyzer::applyArrowKey (bool right, bool fine)
{
    if (! closeValueEntries())
        return;

    const auto step = fine ? tenthSemitone : semitone;
    const auto ratio = right ? step : 1.0 / step;
    juce::Component::SafePointer<EssAnalyzer> self (this);

    if (selectedTarget == static_cast<int> (BandTarget::body))
        moveBand (plainValue (0), plainValue (1), ratio);
    else
        setEdge (selectedTarget, static_cast<float> (plainValue (selectedTarget) * ratio));

    if (self != nullptr)
        repaint();
}
} // namespace wendrel::ui
