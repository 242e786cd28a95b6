/*
 * Checks the step, snap, wheel and modifier rules that the toolkit's controls share, mostly as
 * tables of cases run in a loop. Two helpers build a FeelSpec with a fine step one fifth of the
 * coarse step, and a wheel event with inertia off, so each case lists only what it varies. The
 * tests cover nextStep and stepValue in each FeelSpec mode, applyDragSnap with its detent and
 * grid, and the WheelAccumulator. They also cover the host-dependent choice of fine-drag and reset
 * modifiers. The WheelAccumulator tests read and preset its public remainder and lastMs fields,
 * which carry state from one call of steps to the next.
 */
#include "toolkit/FeelSpec.h"

#include <gtest/gtest.h>

namespace
{
using drovel3::ui::FeelSpec;
using drovel3::ui::WheelAccumulator;
using juce::ModifierKeys;

// Builds a FeelSpec in the given mode with fineStep set to step / 5, so step 0.5 gives a fine step
// of 0.1.
FeelSpec feelOf (FeelSpec::Mode mode, double step, double origin = 0.0)
{
    FeelSpec f;
    f.mode = mode;
    f.step = step;
    f.fineStep = step / 5.0;
    f.origin = origin;
    return f;
}

// The details are value-initialised first so fields not set here still have a known value;
// isInertial is always false, so no case here covers inertial scrolling.
juce::MouseWheelDetails wheelOf (float dx, float dy, bool smooth, bool reversed = false)
{
    juce::MouseWheelDetails w {};
    w.deltaX = dx;
    w.deltaY = dy;
    w.isSmooth = smooth;
    w.isReversed = reversed;
    w.isInertial = false;
    return w;
}

// Pins the default field values and the numbers behind Grid and Ratio, so a changed default or a
// reordered Mode enum fails here; the static_assert fixes the enum's size at four bytes.
TEST (FeelSpec, DefaultsAreTheDocumentedOnes)
{
    const FeelSpec f;
    EXPECT_EQ (f.mode, FeelSpec::Proportional);
    EXPECT_EQ (static_cast<int> (FeelSpec::Grid), 1);
    EXPECT_EQ (static_cast<int> (FeelSpec::Ratio), 2);
    EXPECT_EQ (f.step, 0.05);
    EXPECT_EQ (f.fineStep, 0.01);
    EXPECT_EQ (f.origin, 0.0);
    EXPECT_EQ (f.dragFine, 0.1);
    EXPECT_EQ (f.snapInterval, 0.0);
    EXPECT_EQ (f.snapTolerance, 0.15);
    EXPECT_EQ (f.detent, 0.0);
    EXPECT_EQ (f.detentTolerance, 0.0);
    EXPECT_TRUE (f.doubleClickResets);
    EXPECT_EQ (f.doubleClickValue, 0.0);
    static_assert (sizeof (FeelSpec::Mode) == 4);
}

// nextStep goes to the next whole number in the given direction and treats a value within 0.001 of
// a whole number as lying on it. So 2.9992 up goes to 4, not 3, and 3.0009 down goes to 2. But
// 3.0011 is more than 0.001 above 3, so down stops at 3; only the sign of direction counts, e.g.
// -7 steps once down.
TEST (FeelSpec, NextStep)
{
    struct Case { double x; int direction; double expected; };
    const Case cases[] = {
        { 2.9992, +1, 4.0 },  // within 0.001 of 3: a full step
        { 2.5, +1, 3.0 },
        { 2.5, -1, 2.0 },
        { 3.0, -1, 2.0 },
        { 3.0, +1, 4.0 },
        { 3.0009, -1, 2.0 },
        { 3.0011, -1, 3.0 },
        { -0.5, +1, 0.0 },
        { -1.0, -1, -2.0 },
        { 0.0, 0, -1.0 },     // anything but positive means down
        { 1.2, -7, 1.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (drovel3::ui::nextStep (c.x, c.direction), c.expected) << c.x << " dir " << c.direction;
}

TEST (FeelSpec, StepValue)
{
    struct Case { const char* what; FeelSpec feel; double value; int direction; bool fine; double lo, hi, expected; };
    auto fineGrid = feelOf (FeelSpec::Grid, 0.5);
    fineGrid.fineStep = 0.1;
    // A Mode value with no enumerator, used to show that stepValue then only clamps to the limits.
    FeelSpec badMode = feelOf (FeelSpec::Grid, 0.5);
    badMode.mode = static_cast<FeelSpec::Mode> (7);

    const Case cases[] = {
        { "grid up off-grid", feelOf (FeelSpec::Grid, 0.5), 1.23, +1, false, 0, 10, 1.5 },
        { "grid up on-grid", feelOf (FeelSpec::Grid, 0.5), 1.5, +1, false, 0, 10, 2.0 },
        { "grid up near-grid", feelOf (FeelSpec::Grid, 0.5), 1.4996, +1, false, 0, 10, 2.0 },
        { "grid down", feelOf (FeelSpec::Grid, 0.5), 1.23, -1, false, 0, 10, 1.0 },
        { "grid origin", feelOf (FeelSpec::Grid, 1.0, 0.25), 1.0, +1, false, 0, 10, 1.25 },
        { "grid fine", fineGrid, 1.23, +1, true, 0, 10, 1.3 },
        { "grid clamps top", feelOf (FeelSpec::Grid, 0.5), 9.8, +1, false, 0, 10, 10.0 },
        { "grid clamps bottom", feelOf (FeelSpec::Grid, 0.5), 0.2, -1, false, 0, 10, 0.0 },
        { "limits either order", feelOf (FeelSpec::Grid, 0.5), 9.8, +1, false, 10, 0, 10.0 },
        { "proportional", feelOf (FeelSpec::Proportional, 0.05), 100, +1, false, 0, 150, 105 },
        { "proportional top", feelOf (FeelSpec::Proportional, 0.05), 149, +1, false, 0, 150, 150 },
        { "proportional down", feelOf (FeelSpec::Proportional, 0.05), 100, -1, false, 0, 150, 97.5 },
        { "proportional empty range", feelOf (FeelSpec::Proportional, 0.05), 5, +1, false, 5, 5, 5 },
        { "ratio up", feelOf (FeelSpec::Ratio, 2.0), 3, +1, false, 0, 100, 4 },
        { "ratio down", feelOf (FeelSpec::Ratio, 2.0), 4, -1, false, 0, 100, 2 },
        { "ratio origin", feelOf (FeelSpec::Ratio, 2.0, 3.0), 3, +1, false, 0, 100, 6 },
        { "ratio step 1", feelOf (FeelSpec::Ratio, 1.0), 3, +1, false, 0, 100, 3 },
        { "ratio zero value", feelOf (FeelSpec::Ratio, 10.0), 0, +1, false, 0, 100, 1e-5 },
        { "zero step grid", feelOf (FeelSpec::Grid, 0.0), 3.3, +1, false, 0, 10, 3.3 },
        { "negative step proportional", feelOf (FeelSpec::Proportional, -0.1), 3.3, +1, false, 0, 10, 3.3 },
        { "zero step clamps", feelOf (FeelSpec::Grid, 0.0), 12.0, +1, false, 0, 10, 10.0 },
        { "unknown mode clamps only", badMode, -4.0, +1, false, 0, 10, 0.0 },
        { "unknown mode keeps", badMode, 4.0, +1, false, 0, 10, 4.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (drovel3::ui::stepValue (c.value, c.direction, c.feel, c.fine, c.lo, c.hi), c.expected, 1e-9)
            << c.what;
}

// With a grid of 1 and tolerance 0.15, 2.14 and 1.85 snap to 2 while 2.2 stays. The detent at 0
// with tolerance 0.35 catches 0.3 and -0.35, but 0.36 and 0.7 are caught by neither.
TEST (FeelSpec, DragSnap)
{
    FeelSpec f;
    f.snapInterval = 1.0;
    f.snapTolerance = 0.15;
    f.detent = 0.0;
    f.detentTolerance = 0.35;

    struct Case { double value, expected; };
    const Case cases[] = {
        { 0.3, 0.0 }, { -0.35, 0.0 }, { 0.36, 0.36 }, { 2.14, 2.0 }, { 2.2, 2.2 },
        { 1.85, 2.0 }, { -2.9, -3.0 }, { 0.7, 0.7 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (drovel3::ui::applyDragSnap (c.value, f), c.expected, 1e-12) << c.value;

    // The detent is tested before the grid.
    f.detent = 0.4;
    EXPECT_EQ (drovel3::ui::applyDragSnap (0.1, f), 0.4);

    // Without a positive snap interval neither the grid nor the detent acts.
    f.snapInterval = 0.0;
    EXPECT_EQ (drovel3::ui::applyDragSnap (0.3, f), 0.3);
    EXPECT_EQ (drovel3::ui::applyDragSnap (2.1, f), 2.1);
}

// Smooth deltas add up, and each whole 0.06 of the running total makes one step, with the rest
// kept in remainder.
TEST (FeelSpec, SmoothWheelAccumulates)
{
    WheelAccumulator w;
    EXPECT_EQ (w.steps (wheelOf (0, 0.05f, true), 1000), 0);
    EXPECT_NEAR (w.remainder, 0.05f, 1e-6f);
    // 0.05 + 0.05 = 0.10 gives one 0.06 step and keeps 0.04.
    EXPECT_EQ (w.steps (wheelOf (0, 0.05f, true), 1010), 1);
    EXPECT_NEAR (w.remainder, 0.04f, 1e-6f);

    // A change of direction drops the leftover.
    EXPECT_EQ (w.steps (wheelOf (0, -0.02f, true), 1020), 0);
    EXPECT_NEAR (w.remainder, -0.02f, 1e-6f);

    // Large deltas make several steps at once and keep the rest.
    EXPECT_EQ (w.steps (wheelOf (0, -0.2f, true), 1030), -3);
    EXPECT_NEAR (w.remainder, -0.04f, 1e-6f);
    // lastMs records the time of the last event that was counted.
    EXPECT_EQ (w.lastMs, 1030);
}

// A gap over 500 ms drops the 0.04 leftover, so 0.05 alone makes no step. At exactly 500 ms it is
// kept: 0.04 + 0.05 = 0.09 makes one step with 0.03 left.
TEST (FeelSpec, SmoothWheelRemainderExpiresAfterMoreThan500ms)
{
    struct Case { std::int64_t gap; int steps; float remainder; };
    const Case cases[] = { { 501, 0, 0.05f }, { 500, 1, 0.03f } };
    for (const auto& c : cases)
    {
        WheelAccumulator w;
        w.remainder = 0.04f;
        w.lastMs = 2000;
        EXPECT_EQ (w.steps (wheelOf (0, 0.05f, true), 2000 + c.gap), c.steps) << c.gap;
        EXPECT_NEAR (w.remainder, c.remainder, 1e-6f) << c.gap;
    }
}

// An all-zero event returns no steps and touches neither remainder nor lastMs, so it cannot reset
// the 500 ms expiry.
TEST (FeelSpec, ZeroWheelEventChangesNothing)
{
    WheelAccumulator w;
    w.remainder = 0.04f;
    w.lastMs = 100;
    EXPECT_EQ (w.steps (wheelOf (0, 0, true), 10000), 0);
    EXPECT_EQ (w.remainder, 0.04f);
    EXPECT_EQ (w.lastMs, 100);

    // Broken deltas are dropped the same way.
    EXPECT_EQ (w.steps (wheelOf (0, std::numeric_limits<float>::quiet_NaN(), false), 10000), 0);
    EXPECT_EQ (w.steps (wheelOf (0, std::numeric_limits<float>::infinity(), true), 10000), 0);
    EXPECT_EQ (w.lastMs, 100);
}

TEST (FeelSpec, NotchedWheelAndDirections)
{
    struct Case { float dx, dy; bool smooth, reversed; int steps; };
    const Case cases[] = {
        { 0, 0.1f, false, false, 1 },     // never zero steps
        { 0, 1.05f, false, false, 3 },    // 2.5 rounds up
        { 0, -0.42f, false, false, -1 },
        { 0, 0.84f, false, true, -2 },    // reversed
        { 0.3f, 0.1f, false, false, -1 }, // mainly horizontal: sign inverted
        { 0.33f, 0.1f, true, false, -5 }, // -0.33 / 0.06 = -5.5
        { 0.1f, 0.33f, true, true, -5 },
    };
    for (const auto& c : cases)
    {
        WheelAccumulator w;
        // For smooth cases this leftover has the opposite sign to the step total, so the
        // change-of-direction rule drops it and the expected counts hold.
        w.remainder = 0.05f; // a notched event clears any leftover
        EXPECT_EQ (w.steps (wheelOf (c.dx, c.dy, c.smooth, c.reversed), 100), c.steps) << c.dx << "," << c.dy;
        if (! c.smooth)
        {
            EXPECT_EQ (w.remainder, 0.0f);
        }
    }
}

// A Pro Tools host uses ctrl for fine drag and alt for reset; other hosts use shift and ctrl. A
// reset is expected only when its key is held without other keys: when the fine key is also down,
// fine wins. Ctrl with alt counts as neither in a non-Pro Tools host.
TEST (FeelSpec, HostModifierRule)
{
    using drovel3::ui::feelModifiersForHost;
    using drovel3::ui::isFineDrag;
    using drovel3::ui::isResetClick;

    const auto proTools = feelModifiersForHost (true);
    const auto other = feelModifiersForHost (false);
    EXPECT_EQ (proTools.fineMask, ModifierKeys::ctrlModifier);
    EXPECT_EQ (proTools.resetMask, ModifierKeys::altModifier);
    EXPECT_EQ (other.fineMask, ModifierKeys::shiftModifier);
    EXPECT_EQ (other.resetMask, ModifierKeys::ctrlModifier);

    // The test runner is no Pro Tools.
    const auto current = drovel3::ui::feelModifiers();
    EXPECT_EQ (current.fineMask, other.fineMask);
    EXPECT_EQ (current.resetMask, other.resetMask);

    // Each case adds the left-button flag to the keys, so the results must not depend on a mouse
    // button being down.
    const ModifierKeys left (ModifierKeys::leftButtonModifier);
    const auto with = [&] (int flags) { return ModifierKeys (left.getRawFlags() | flags); };

    struct Case { bool proToolsHost; int mods; bool fine, reset; };
    const Case cases[] = {
        { true, ModifierKeys::altModifier, false, true },
        { true, ModifierKeys::ctrlModifier, true, false },
        { true, ModifierKeys::ctrlModifier | ModifierKeys::altModifier, true, false },
        { false, ModifierKeys::ctrlModifier, false, true },
        { false, ModifierKeys::shiftModifier, true, false },
        { false, ModifierKeys::ctrlModifier | ModifierKeys::shiftModifier, true, false },
        { false, ModifierKeys::ctrlModifier | ModifierKeys::altModifier, false, false },
        { false, ModifierKeys::altModifier, false, false },
        { false, 0, false, false },
    };
    for (const auto& c : cases)
    {
        const auto m = c.proToolsHost ? proTools : other;
        EXPECT_EQ (isFineDrag (with (c.mods), m), c.fine) << c.proToolsHost << " " << c.mods;
        EXPECT_EQ (isResetClick (with (c.mods), m), c.reset) << c.proToolsHost << " " << c.mods;
    }
}

} // namespace
