#pragma once

#include "engine/EventFeed.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace wendrel
{
class WendrelAudioProcessor;
}

namespace wendrel::ui
{
// A narrow timeline of the esses the engine has published, scrolling left at
// 90 px per second against the processor's processing time. Bar height is the
// commanded depth relative to "range", brightness the detector's confidence; a
// thin live bar at the right edge shows the current command while the detector
// is confident. Message thread only.
class EssStrip : public juce::Component,
                 public juce::SettableTooltipClient
{
public:
    // A bar drawn by the last paint: its clickable area and a full copy of its event.
    struct EventHit
    {
        juce::Rectangle<float> bar;
        wendrel::engine::PublishedEvent event;
    };

    static constexpr double pixelsPerSecond = 90.0;
    static constexpr float nowInset = 14.0f;   // "now" sits this far inside the right edge
    static constexpr int maxEventsPerPaint = 64;

    // Set by the editor; called on a click on a bar with the bar's stored event
    // and whether the feed still holds that event.
    std::function<void (wendrel::engine::PublishedEvent, bool)> onEventClicked;

    explicit EssStrip (WendrelAudioProcessor& processorToShow);
    ~EssStrip() override;

    // The per-frame poll: reads the live values and the feed header, repaints
    // on change. True when it repainted.
    bool updateFromProcessor();

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // x of a processing time t (seconds) at the last accepted poll.
    float xForTime (double t) const noexcept;

    // The bars of the last paint, newest first.
    const juce::Array<EventHit>& getHits() const noexcept { return hits; }

    // How many events the last paint asked the feed for (it stops at the first
    // event scrolled out on the left).
    int getEventsReadByLastPaint() const noexcept { return eventsReadByLastPaint; }

private:
    WendrelAudioProcessor& processor;
    double lastPlayhead = 0.0;          // seconds
    std::uint64_t lastEpoch = 0;
    std::uint64_t lastCount = 0;
    float lastConfidence = 0.0f;
    float lastReduction = 0.0f;         // dB
    juce::Array<EventHit> hits;         // rebuilt by every paint, keeps its capacity
    int eventsReadByLastPaint = 0;
    wendrel::engine::PublishedEvent scratch; // one read at a time; too big for the stack of every paint

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EssStrip)
};
} // namespace wendrel::ui
