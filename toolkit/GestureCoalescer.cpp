/*
 * Implements the coalescer. The outer object forwards each call to a shared State, and each
 * forwarding method holds its own copy of the shared pointer, so the State survives if a host
 * callback destroys the coalescer midway. State counts running host callbacks in depth. While
 * depth is non-zero, new changes are dropped and an end request only sets endPending, which the
 * outermost operation sends once its callback returns. Each change restamps the time, and the
 * timer ends the gesture once the quiet time has passed.
 */
#include "toolkit/GestureCoalescer.h"

#include <cmath>

namespace drovel3::ui
{
//==============================================================================
std::uint32_t GestureCoalescer::State::now() const
{
    return clock != nullptr ? clock() : juce::Time::getMillisecondCounter();
}

void GestureCoalescer::State::restampAndRunTimer()
{
    lastChangeMs = now();

    if (! isTimerRunning())
        startTimer (timerPeriodMs);
}

void GestureCoalescer::State::sendEnd()
{
    // The target is cleared before endChangeGesture runs, so a callback that re-enters sees no
    // open gesture and cannot end it twice.
    auto* ending = gestureParameter;
    gestureParameter = nullptr;
    gestureOpen = false;

    const auto previousDepth = depth;
    // Depth is forced to 1 during the host call, so setValue ignores any re-entry from it; the
    // caller's depth is restored afterwards.
    depth = 1;

    if (ending != nullptr)
        ending->endChangeGesture();

    depth = previousDepth;
    endPending = false;
}

void GestureCoalescer::State::endGesture()
{
    stopTimer();
    // setValue compares this count before and after its beforeGesture hook to detect an end
    // requested inside the hook.
    ++changeCount;
    endPending = true;

    if (depth != 0)
        return; // the outermost operation sends it when its callback returns

    endPending = false;

    if (gestureOpen)
        sendEnd();
}

void GestureCoalescer::State::flushDeferredEnd()
{
    if (! endPending || depth != 0)
        return;

    endPending = false;

    if (gestureOpen)
        sendEnd();
}

void GestureCoalescer::State::setValue (float plainValue)
{
    auto* target = parameter;

    if (target == nullptr || ! std::isfinite (plainValue))
        return;

    const auto& range = target->getNormalisableRange();
    // The plain value is snapped to the range and normalised, which is the form
    // setValueNotifyingHost takes.
    const auto normalised = range.convertTo0to1 (range.snapToLegalValue (plainValue));

    // Calls made from inside a host or listener callback are ignored.
    if (! enabled || parameter != target || depth != 0 || endPending)
        return;

    if (! gestureOpen)
    {
        if (beforeGesture != nullptr)
        {
            const auto countBefore = changeCount;
            // A copy is called, so the call still has a live target if the hook replaces
            // beforeGesture.
            auto hook = beforeGesture;
            ++depth;
            hook();
            --depth;
            flushDeferredEnd();

            // Any of these means the hook disabled, re-targeted or ended things, so this change is
            // dropped before a gesture begins.
            if (! enabled || parameter != target || endPending || changeCount != countBefore)
                return;
        }

        gestureParameter = target;
        gestureOpen = true;
        ++depth;
        target->beginChangeGesture();
        --depth;
        flushDeferredEnd();

        // A begin callback that ended or re-targeted the gesture aborts this change.
        if (! enabled || ! gestureOpen || gestureParameter != target || parameter != target)
            return;
    }

    if (enabled && gestureOpen && ! endPending)
        restampAndRunTimer();

    if (target == gestureParameter)
    {
        ++depth;
        target->setValueNotifyingHost (normalised);
        --depth;

        // An end requested by a listener during setValueNotifyingHost is sent here, after the
        // value.
        if (endPending && depth == 0)
        {
            endPending = false;

            if (gestureOpen)
                sendEnd();
        }
    }
}

void GestureCoalescer::State::touch()
{
    if (enabled && gestureOpen && ! endPending)
        restampAndRunTimer();
}

void GestureCoalescer::State::timerCallback()
{
    // endGesture may lead the host to destroy the coalescer; this reference keeps the State alive
    // until the callback returns. Example of the wrap: with lastChangeMs 4294967290 and now 100,
    // the difference is 106.
    const auto keepAlive = shared_from_this();

    // Unsigned difference: the millisecond counter may wrap.
    if (now() - lastChangeMs >= static_cast<std::uint32_t> (idleTimeoutMs))
        endGesture();
}

//==============================================================================
GestureCoalescer::GestureCoalescer()
    : state (std::make_shared<State>())
{
}

GestureCoalescer::~GestureCoalescer()
{
    const auto s = state;
    // Disabling first means any callback during this final end has new changes ignored.
    s->enabled = false;
    s->endGesture();
}

void GestureCoalescer::attach (juce::RangedAudioParameter* newParameter)
{
    const auto s = state;

    if (newParameter == s->parameter)
        return;

    s->parameter = newParameter;
    s->endGesture();
}

void GestureCoalescer::setValue (float plainValue)
{
    const auto s = state;
    s->setValue (plainValue);
}

void GestureCoalescer::step (int steps, const FeelSpec& feel, bool fine)
{
    const auto s = state;
    auto* target = s->parameter;

    if (target == nullptr || steps == 0 || ! s->enabled || s->depth != 0)
        return;

    const auto direction = steps > 0 ? 1 : -1;
    // The magnitude is taken in unsigned arithmetic, so the lowest int does not overflow on
    // negation.
    const auto count = steps > 0 ? static_cast<unsigned> (steps) : 0u - static_cast<unsigned> (steps);
    const auto& range = target->getNormalisableRange();
    const auto start = static_cast<double> (range.start);
    const auto end = static_cast<double> (range.end);

    // Starts from the current normalised value, clamped to 0..1, then turned back into a legal
    // plain value.
    auto x = static_cast<double> (range.snapToLegalValue (
        range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, target->getValue()))));

    for (unsigned i = 0; i < count; ++i)
    {
        const auto before = x;

        if (feel.mode != FeelSpec::Proportional)
        {
            x = stepValue (x, direction, feel, fine, start, end);
        }
        else
        {
            // The travel is the normalised value, so skewed ranges step evenly.
            const auto e = fine ? feel.fineStep : feel.step;

            if (e <= 0.0)
                break;

            // Example: a step of 0.05 from normalised 0.5 reaches 0.55 whatever the skew; the
            // plain value is then snapped to the range.
            auto p = static_cast<double> (range.convertTo0to1 (range.snapToLegalValue (static_cast<float> (x))));
            p = juce::jlimit (0.0, 1.0, nextStep (p / e, direction) * e);
            x = static_cast<double> (range.snapToLegalValue (range.convertFrom0to1 (static_cast<float> (p))));
        }

        if (x == before)
            break; // stuck at a limit: further repetitions give the same value
    }

    s->setValue (static_cast<float> (x));
}

void GestureCoalescer::touch()
{
    const auto s = state;
    s->touch();
}

void GestureCoalescer::endGesture()
{
    const auto s = state;
    s->endGesture();
}

void GestureCoalescer::setIdleTimeout (int milliseconds)
{
    // A negative timeout becomes 0, which ends the gesture at the first timer tick.
    state->idleTimeoutMs = std::max (0, milliseconds);
}

void GestureCoalescer::setBeforeGesture (std::function<void()> hook)
{
    state->beforeGesture = std::move (hook);
}

juce::RangedAudioParameter* GestureCoalescer::getParameter() const noexcept
{
    return state->parameter;
}

bool GestureCoalescer::isGestureOpen() const noexcept
{
    return state->gestureOpen;
}

bool GestureCoalescer::isTimerRunning() const noexcept
{
    return state->isTimerRunning();
}

void GestureCoalescer::setClock (std::function<std::uint32_t()> clock)
{
    state->clock = std::move (clock);
}

void GestureCoalescer::checkIdleNow()
{
    const auto s = state;
    s->timerCallback();
}

} // namespace drovel3::ui
