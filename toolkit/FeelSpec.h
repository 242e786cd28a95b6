#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace drovel3::ui
{
/** How a continuous control steps, drags finely, snaps and resets. Passed by value. */
struct FeelSpec
{
    enum Mode : std::int32_t
    {
        Proportional = 0, // fractions of the control's travel, clamped to 0..1
        Grid = 1,         // origin + n * step
        Ratio = 2         // origin * step^n, step > 1
    };

    Mode mode = Proportional;
    double step = 0.05;
    double fineStep = 0.01;         // Shift on wheel and arrows
    double origin = 0.0;            // grid origin (Grid), reference value (Ratio, <= 0 counts as 1)
    double dragFine = 0.1;          // pointer motion factor while the fine-drag key is held
    double snapInterval = 0.0;      // <= 0 turns drag snapping and the detent off
    double snapTolerance = 0.15;
    double detent = 0.0;
    double detentTolerance = 0.0;   // <= 0 means no detent
    bool doubleClickResets = true;
    double doubleClickValue = 0.0;
};

/** The host-dependent fine-drag and reset-click keys (juce::ModifierKeys flags). */
struct FeelModifiers
{
    std::int32_t fineMask = juce::ModifierKeys::shiftModifier;
    std::int32_t resetMask = juce::ModifierKeys::ctrlModifier;
};

/** The modifiers of the current host; the host is identified once per process. */
FeelModifiers feelModifiers();

/** The modifier rule itself: Pro Tools reserves Shift and Ctrl for its own use. */
FeelModifiers feelModifiersForHost (bool isProTools) noexcept;

/** A drag is fine while any bit of the fine mask is held. */
bool isFineDrag (juce::ModifierKeys mods, FeelModifiers modifiers) noexcept;

/** A click resets only with exactly the reset keys held (mouse buttons ignored). */
bool isResetClick (juce::ModifierKeys mods, FeelModifiers modifiers) noexcept;

/** The next whole number from x in a direction (> 0 up, otherwise down); a value
    within 0.001 of a whole number counts as on it and moves a full step. */
double nextStep (double x, int direction) noexcept;

/** The value one step (fine or not) from value in a direction, clamped to the
    interval between the two limits, which may come in either order. */
double stepValue (double value, int direction, const FeelSpec& spec, bool fine,
                  double limitA, double limitB) noexcept;

/** The snap a plain drag applies: the detent first, then the snap grid. */
double applyDragSnap (double value, const FeelSpec& spec) noexcept;

/** Turns smooth and notched wheel events into whole steps. */
struct WheelAccumulator
{
    float remainder = 0.0f;   // smooth travel not yet making a whole step, signed
    std::int64_t lastMs = 0;  // time of the last non-zero wheel event

    /** Whole steps for one wheel event; nowMs is the caller's clock. */
    int steps (const juce::MouseWheelDetails& wheel, std::int64_t nowMs) noexcept;
};

} // namespace drovel3::ui
