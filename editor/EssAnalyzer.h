#pragma once

#include "editor/AnalyzerSpectrum.h"
#include "editor/BandValueEntry.h"
#include "toolkit/FeelSpec.h"
#include "toolkit/GestureCoalescer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace wendrel
{
class WendrelAudioProcessor;
}

namespace wendrel::engine
{
class SampleFifo;
}

namespace wendrel::ui
{
// What the pointer or the keys act on in the band pane (stored as int).
enum class BandTarget : int
{
    none = -1,
    lowEdge = 0,
    highEdge = 1,
    body = 2
};

// The editor's spectrum view: input and output spectra computed from the
// processor's two sample FIFOs over a cached grid, the energy the de-esser
// removes, the detection band with its edge handles and value boxes, the RIDE
// line at the detector's threshold and a flash when a new ess is published.
// Every band change reaches the host through one coalesced gesture per edge.
// Message thread only; the analyser is the only consumer of both FIFOs.
class EssAnalyzer : public juce::Component,
                    public juce::TooltipClient
{
public:
    explicit EssAnalyzer (WendrelAudioProcessor& processor);
    ~EssAnalyzer() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusLost (FocusChangeType) override;
    void resized() override;

    juce::String getTooltip() override;

    // The per-frame poll: drains both FIFOs, eases the ride line, reads the event
    // feed header. True when it repainted.
    bool updateFromProcessor();

    // Band editing, also used by the editor's shortcuts and its flush of pending edits.
    BandTarget hitTestBand (juce::Point<float> position) const;
    std::pair<float, float> edgeLimits (int edge) const;
    void setEdge (int edge, float hz);
    void setBand (float lo, float hi);
    void moveBand (double lo, double hi, double factor);
    void endBandGesture();
    bool closeValueEntries();
    void finishBandEdit();
    void layoutValueEntries();
    /** Shows or hides both band value boxes together and lays them out. */
    void showValueEntries (bool shouldShow = true);

    // Geometry shared by painting and editing, in component pixels.
    float getPlotWidth() const noexcept;
    float getPlotHeight() const noexcept;
    float frequencyToX (double hz) const noexcept;
    float dbToY (float db) const noexcept;

    // Read access for the views and tests.
    const std::array<float, spectrum::numBands>& getInputLevels() const noexcept { return inputDb; }
    const std::array<float, spectrum::numBands>& getOutputLevels() const noexcept { return outputDb; }
    float getRideLevelDb() const noexcept { return rideLevelDb; }
    double getLastEventTime() const noexcept { return lastEventTime; }
    int getHoverTarget() const noexcept { return hoverTarget; }
    int getDragTarget() const noexcept { return dragTarget; }
    int getSelectedTarget() const noexcept { return selectedTarget; }
    bool areValueEntriesShown() const noexcept { return valueEntriesShown; }
    BandValueEntry& getValueEntry (int index) noexcept { return *valueEntries[(size_t) (index & 1)]; }
    drovel3::ui::GestureCoalescer& getCoalescer (int edge) noexcept { return edge == 0 ? bandLoCoalescer : bandHiCoalescer; }

    // The value label of an edge handle: 4.5k, 10.0k, and whole hertz below 1 kHz.
    static juce::String edgeLabelText (double hz);

    // Replaces the seconds clock of the flash (the high-resolution counter by default).
    void setClock (std::function<double()> secondsClock);

private:
    bool pullSpectrum (engine::SampleFifo& fifo, std::vector<float>& history, int& fill,
                       std::array<float, spectrum::numBands>& levels);
    void spectrumPath (const std::array<float, spectrum::numBands>& levels, juce::Rectangle<float> area,
                       juce::Path& line, juce::Path* fill) const;
    void buildRemovedRegion (juce::Path& region) const;
    void refreshGridCache (float scale);
    void beginBandDrag (float x);
    void applyWheelSteps (const juce::MouseEvent&, const juce::MouseWheelDetails&);
    void applyArrowKey (bool right, bool fine);
    double plainValue (int edge) const;
    double now() const;

    WendrelAudioProcessor& processor;
    juce::ParameterAttachment bandLoAttachment;
    juce::ParameterAttachment bandHiAttachment;
    int hoverTarget = -1;
    int dragTarget = -1;
    int selectedTarget = -1;
    std::array<std::unique_ptr<BandValueEntry>, 2> valueEntries;
    bool valueEntriesShown = false;
    float dragStartX = 0.0f, dragVirtualX = 0.0f, dragLastX = 0.0f;
    double dragStartLo = 0.0, dragStartHi = 0.0;
    drovel3::ui::WheelAccumulator wheelAccumulator;
    drovel3::ui::GestureCoalescer bandLoCoalescer;
    drovel3::ui::GestureCoalescer bandHiCoalescer;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> hannWindow;
    std::vector<float> inputHistory, outputHistory; // oldest first, 4096 once used
    std::vector<float> fftBuffer;                   // transform scratch shared by both spectra
    int inputFill = 0, outputFill = 0;
    std::array<float, spectrum::numBands> inputDb {};
    std::array<float, spectrum::numBands> outputDb {};
    float rideLevelDb = -120.0f;
    std::uint64_t lastEpoch = 0, lastCount = 0;
    double lastEventTime = -10.0;
    juce::Image gridCache;
    int gridCacheWidth = 0, gridCacheHeight = 0;
    float gridCacheScale = 0.0f;

    // Bins of each band for the rate they were made for; rebuilt when the rate changes.
    spectrum::BandBins bandBins;
    std::function<double()> clock;
    juce::RangedAudioParameter* bandLoParameter = nullptr;
    juce::RangedAudioParameter* bandHiParameter = nullptr;
    // Paths reused by every paint.
    juce::Path inputLine, inputFillPath, outputLine, removedRegion;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EssAnalyzer)
};
} // namespace wendrel::ui
