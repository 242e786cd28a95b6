#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

namespace wendrel::ui
{
// Runs an audition of the "listen" choice as one host change gesture: begin,
// the auditioned choice, at the end the choice to keep, end. Shared by the
// listen chips and the editor's shortcut keys, and owned through a shared
// pointer so a callback can keep it alive while its owner goes away.
//
// Hosts may answer a gesture or a value change synchronously by calling back in:
// while a call into the parameter runs (depth > 0) nested begins are ignored and
// nested ends are deferred until the outer call returns. A change made by anyone
// else during an audition is never overwritten; only the gesture is closed.
class ListenGesture : public juce::AudioProcessorParameter::Listener
{
public:
    // Registers itself as a listener of the parameter.
    explicit ListenGesture (juce::RangedAudioParameter& listenParameter);
    ~ListenGesture() override;

    // The parameter's choice now: 0 Off, 1 Band, 2 Voice, 3 Removed.
    int currentChoice() const;

    // Opens a gesture and writes choice (1..3); first ends an open audition,
    // restoring what it replaced.
    void beginAudition (int choice);

    // Closes the open gesture. The value left: the choice from before the
    // audition when restorePrevious, else Off when turnOff, else the auditioned
    // choice (a latch), or Off when that choice was already on before.
    void endAudition (bool restorePrevious, bool turnOff);

    // Once false, no audition begins and one in progress ends without writing.
    void setEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }

    bool isAuditioning() const noexcept { return gestureOpen; }

    // Any thread: only counts the change.
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

private:
    // Keeps depth raised for the length of one call into the parameter.
    struct CallScope
    {
        explicit CallScope (int& d) : depth (d) { ++depth; }
        ~CallScope() { --depth; }
        int& depth;
    };

    void setChoice (int choice);
    void closeGesture();
    void finishEnd (int target);
    bool startEnding();

    juce::RangedAudioParameter& parameter;
    std::atomic<std::uint64_t> changeCounter { 0 }; // written by any thread, read on the message thread
    std::uint64_t ownChangeCount = 0;
    int depth = 0;
    int previousChoice = 0;
    int auditionChoice = 0;
    bool gestureOpen = false;
    bool choiceApplied = false;
    bool enabled = true;
    bool endDeferred = false;
    bool ending = false;

    JUCE_DECLARE_NON_COPYABLE (ListenGesture)
};
} // namespace wendrel::ui
