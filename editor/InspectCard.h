#pragma once

#include "engine/EventFeed.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace wendrel::ui
{
// A small card with a frozen copy of one clicked ess: when it started, how deep
// the reduction was commanded, how confident the detector was, its spectral
// centroid and, when the engine measured them, the input and output spectra of
// its deepest frame with the removed energy shaded. Hidden until an ess is shown.
class InspectCard : public juce::Component
{
public:
    // Where and how the spectra are drawn inside the card, from its size and
    // the frozen spectrum.
    struct Plot
    {
        juce::Rectangle<float> box;  // the plot box P
        float binHz = 0.0f;
        int first = 0, last = -1;    // visible bins; none when last < first
        float topDb = -81.0f, bottomDb = -137.0f;

        bool hasBins() const noexcept { return last >= first; }
        float xForHz (float hz) const noexcept;
        float xForBin (int bin) const noexcept;
        float yForDb (float db) const noexcept;
    };

    static constexpr float lowestHz = 375.0f;
    static constexpr float highestHz = 20000.0f;
    static constexpr float windowDb = 56.0f;

    InspectCard();
    ~InspectCard() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // Freezes a copy of the event and shows the card. readable: whether the
    // event feed still held the event when it was clicked.
    void showInspectCard (wendrel::engine::PublishedEvent e, bool readable);

    // Texts and geometry the card paints.
    juce::String getTitleText() const;
    juce::String getDetailText() const;
    const juce::String& getCaption() const noexcept { return caption; }
    bool showsSpectrum() const noexcept { return hasSpectrum; }
    const wendrel::engine::EventRecord& getEvent() const noexcept { return event; }
    const wendrel::engine::EventSpectrum& getSpectrum() const noexcept { return spectrum; }
    Plot makePlot() const noexcept;
    bool drawsCentroidMarker() const noexcept;

    // The captions, exactly as shown.
    static const char* const expiredCaption;
    static const char* const liveCaption;
    static const char* const unlinkedCaption;
    static const char* const unavailableCaption;

private:
    void paintSpectra (juce::Graphics& g, const Plot& plot) const;

    wendrel::engine::EventSpectrum spectrum;    // the cleared spectrum until an ess is shown
    wendrel::engine::EventRecord event {};
    bool hasSpectrum = false;                   // spectra are drawn; otherwise the caption is
    juce::String caption;

public:
    // Called by a click on the card, with any button; the editor hides the card.
    std::function<void()> onClick;

private:

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InspectCard)
};
} // namespace wendrel::ui
