#pragma once

#include "toolkit/FeelSpec.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace drovel3::ui
{
/** Groups a burst of changes to one parameter (wheel turns, arrow presses, band-edge
    moves) into one host change gesture. The first change begins the gesture, every
    change is sent at once, and the gesture ends after a quiet spell, on an explicit
    end, when re-targeted, or on destruction. Host and listener callbacks may call
    back in: calls made from inside a callback are ignored and ends are deferred.

    Message thread only. */
class GestureCoalescer
{
public:
    GestureCoalescer();
    ~GestureCoalescer();

    /** Re-targets the coalescer; the open gesture ends on the old parameter. */
    void attach (juce::RangedAudioParameter* newParameter);

    /** Sends one change (a plain value), opening the gesture if needed. */
    void setValue (float plainValue);

    /** Moves the parameter by whole steps of the feel and sends the result. */
    void step (int steps, const FeelSpec& feel, bool fine);

    /** Keeps an open gesture alive as if a change had just happened. */
    void touch();

    /** Ends the open gesture now, or as soon as the running callbacks return. */
    void endGesture();

    /** Quiet time after which the gesture ends (the largest int keeps it open). */
    void setIdleTimeout (int milliseconds);

    void setBeforeGesture (std::function<void()> hook);

    juce::RangedAudioParameter* getParameter() const noexcept;
    bool isGestureOpen() const noexcept;
    bool isTimerRunning() const noexcept;

    /** Replaces the millisecond clock, so a quiet spell can be simulated. */
    void setClock (std::function<std::uint32_t()> clock);

    /** Runs the idle check the timer runs every 60 ms. */
    void checkIdleNow();

    struct State;

private:
    std::shared_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE (GestureCoalescer)
};

struct GestureCoalescer::State : public juce::Timer,
                                 public std::enable_shared_from_this<State>
{
    juce::RangedAudioParameter* parameter = nullptr;
    juce::RangedAudioParameter* gestureParameter = nullptr; // receives the end even after re-targeting
    std::function<void()> beforeGesture;
    int idleTimeoutMs = 400;
    int depth = 0;                 // host callbacks currently running inside this state
    bool enabled = true;           // false once the owner is being destroyed
    bool gestureOpen = false;
    bool endPending = false;       // an end was requested while depth was non-zero
    std::uint64_t changeCount = 0; // bumped by every end request
    std::uint32_t lastChangeMs = 0;
    std::function<std::uint32_t()> clock; // empty: juce::Time::getMillisecondCounter

    static constexpr int timerPeriodMs = 60;

    void timerCallback() override;
    void setValue (float plainValue);
    void endGesture();
    void flushDeferredEnd();
    void touch();

    std::uint32_t now() const;
    void sendEnd();
    void restampAndRunTimer();
};

} // namespace drovel3::ui
