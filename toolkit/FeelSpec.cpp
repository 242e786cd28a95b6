/*
 * Implements the feel arithmetic: the host's fine and reset keys, stepping a value in
 * proportional, grid or ratio mode, drag snapping to a detent or a grid, and turning wheel deltas
 * into whole steps. The functions keep no state of their own except two: WheelAccumulator carries
 * smooth wheel travel and its time from one event to the next, and feelModifiers caches the host
 * check from its first call.
 */
#include "toolkit/FeelSpec.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace drovel3::ui
{
namespace
{
// Converting an out-of-range float to int is undefined; no real wheel gets near this.
int toWholeSteps (float wholeNumber) noexcept
{
    constexpr float limit = 1.0e6f;
    return static_cast<int> (std::clamp (wholeNumber, -limit, limit));
}
} // namespace

FeelModifiers feelModifiersForHost (bool isProTools) noexcept
{
    if (isProTools)
        return { juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier };

    return { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier };
}

FeelModifiers feelModifiers()
{
    // A function-local static, so the host is queried on the first call only and every later call
    // reuses that answer.
    static const bool proTools = juce::PluginHostType().isProTools();
    return feelModifiersForHost (proTools);
}

bool isFineDrag (juce::ModifierKeys mods, FeelModifiers modifiers) noexcept
{
    return (mods.getRawFlags() & modifiers.fineMask) != 0;
}

bool isResetClick (juce::ModifierKeys mods, FeelModifiers modifiers) noexcept
{
    // Mouse buttons are stripped so a held button doesn't spoil the exact comparison; any extra
    // key beyond the mask makes it false.
    return mods.withoutMouseButtons().getRawFlags() == modifiers.resetMask;
}

double nextStep (double x, int direction) noexcept
{
    const auto r = std::round (x); // halves away from zero

    // Example: x = 2.0004 going up rounds to 2 and gives 3, while x = 2.3 gives 3 going up and 2
    // going down, so every call moves.
    if (std::abs (x - r) < 0.001)
        return r + (direction > 0 ? 1.0 : -1.0);

    return direction > 0 ? std::ceil (x) : std::floor (x);
}

double stepValue (double value, int direction, const FeelSpec& spec, bool fine,
                  double limitA, double limitB) noexcept
{
    const auto lo = std::min (limitA, limitB);
    const auto hi = std::max (limitA, limitB);
    const auto e = fine ? spec.fineStep : spec.step;

    switch (spec.mode)
    {
        case FeelSpec::Proportional:
            if (e > 0.0 && hi > lo)
            {
                // Travel fraction in units of e. With lo 0, hi 10, e 0.05 and value 5, f is 10,
                // the next step up is 11, and the result is 5.5.
                auto f = (value - lo) / (hi - lo) / e;
                f = std::clamp (nextStep (f, direction) * e, 0.0, 1.0);
                value = lo + (hi - lo) * f;
            }
            break;

        case FeelSpec::Grid:
            if (e > 0.0)
                value = nextStep ((value - spec.origin) / e, direction) * e + spec.origin;
            break;

        case FeelSpec::Ratio:
        {
            const auto o = spec.origin > 0.0 ? spec.origin : 1.0;

            if (e > 1.0)
            {
                // The exponent counts how many factors of e lie between o and value; values at or
                // below zero are lifted to 1e-6 so the log stays finite.
                const auto n = std::log (std::max (value, 1e-6) / o) / std::log (e);
                value = o * std::pow (e, nextStep (n, direction));
            }
            break;
        }

        default:
            break;
    }

    if (value < lo)
        return lo;

    return std::min (hi, value);
}

double applyDragSnap (double value, const FeelSpec& spec) noexcept
{
    if (spec.snapInterval <= 0.0)
        return value;

    if (spec.detentTolerance > 0.0 && std::abs (value - spec.detent) <= spec.detentTolerance)
        return spec.detent;

    const auto r = std::round (value / spec.snapInterval) * spec.snapInterval;

    if (std::abs (value - r) <= spec.snapTolerance)
        return r;

    return value;
}

int WheelAccumulator::steps (const juce::MouseWheelDetails& wheel, std::int64_t nowMs) noexcept
{
    auto d = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;

    if (wheel.isReversed)
        d = -d;

    // A broken event (NaN or infinite delta) is dropped like a zero one.
    if (d == 0.0f || ! std::isfinite (d))
        return 0;

    // A gap of more than 500 ms since the last event drops leftover smooth travel, so a new burst
    // starts from zero.
    if (nowMs - lastMs > 500)
        remainder = 0.0f;

    lastMs = nowMs;

    if (! wheel.isSmooth)
    {
        remainder = 0.0f;
        const auto n = std::max (1, toWholeSteps (std::round (std::abs (d) / 0.42f)));
        return d < 0.0f ? -n : n;
    }

    // A change of direction discards travel collected the other way.
    if (remainder != 0.0f && ((remainder < 0.0f) != (d < 0.0f)))
        remainder = 0.0f;

    const auto t = d + remainder;
    const auto n = toWholeSteps (std::trunc (t / 0.06f));
    remainder = t - static_cast<float> (n) * 0.06f;
    return n;
}

} // namespace drovel3::ui
