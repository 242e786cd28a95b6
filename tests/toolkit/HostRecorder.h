#pragma once

// What a host sees of the toolkit's parameter changes: the real processor with a
// listener that records gesture begins, value changes and gesture ends in order.
#include "processor/WendrelAudioProcessor.h"

#include <functional>
#include <string>
#include <vector>

namespace feeltest
{
struct HostEvent
{
    enum Kind { begin, set, end };
    Kind kind;
    juce::String id;
    float value = 0.0f; // normalised, for set only
};

class HostRecorder : public juce::AudioProcessorListener
{
public:
    explicit HostRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    std::vector<HostEvent> events;
    // Runs inside the host callback, after the event was recorded (re-entry tests).
    std::function<void (const HostEvent&)> onEvent;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        record ({ HostEvent::set, idOf (index), value });
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        record ({ HostEvent::begin, idOf (index) });
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        record ({ HostEvent::end, idOf (index) });
    }

    int count (HostEvent::Kind kind) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.kind == kind ? 1 : 0;
        return n;
    }

    /** "b:amount s:amount e:amount" style summary, for exact sequence checks. */
    std::string summary() const
    {
        std::string out;
        for (const auto& e : events)
        {
            if (! out.empty())
                out += ' ';
            out += e.kind == HostEvent::begin ? "b:" : (e.kind == HostEvent::set ? "s:" : "e:");
            out += e.id.toStdString();
        }
        return out;
    }

    /** True when every value lies inside a gesture of its own parameter, gestures
        do not nest on one parameter, and every gesture has ended. */
    bool wellFormed() const
    {
        std::vector<juce::String> open;
        for (const auto& e : events)
        {
            const bool isOpen = open.end() != std::find (open.begin(), open.end(), e.id);
            if (e.kind == HostEvent::begin)
            {
                if (isOpen)
                    return false;
                open.push_back (e.id);
            }
            else if (e.kind == HostEvent::set)
            {
                if (! isOpen)
                    return false;
            }
            else
            {
                if (! isOpen)
                    return false;
                open.erase (std::find (open.begin(), open.end(), e.id));
            }
        }
        return open.empty();
    }

    void clear() { events.clear(); }

private:
    juce::String idOf (int index) const
    {
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
            return withId->paramID;
        return "?";
    }

    void record (HostEvent e)
    {
        events.push_back (e);
        if (onEvent != nullptr)
            onEvent (e); // a copy: the callback may record more events
    }

    juce::AudioProcessor& processor;
};

inline void setPlain (juce::RangedAudioParameter& p, float plain)
{
    p.setValueNotifyingHost (p.convertTo0to1 (plain));
}

inline float plainOf (const juce::RangedAudioParameter& p)
{
    return p.convertFrom0to1 (p.getValue());
}

} // namespace feeltest
