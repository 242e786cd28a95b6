#pragma once

#include "engine/CaptureRing.h"
#include "engine/LearnAnalysis.h"
#include "engine/SampleFifo.h"
#include "engine/WendrelEngine.h"
#include "presets/PresetAdapter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace wendrel
{
// The host-facing audio processor, shared by the VST3 plug-in and the standalone program.
class WendrelAudioProcessor : public juce::AudioProcessor,
                              public juce::AudioProcessorValueTreeState::Listener,
                              public juce::AsyncUpdater
{
public:
    static constexpr int preciseLatencySamples = 191;

    // Positions in rawParams; the order is the order the values are cached in.
    enum RawParam
    {
        rawOutput, rawBypass, rawBandLo, rawBandHi, rawSensitivity, rawThresholdMode,
        rawThresholdOffset, rawAbsThreshold, rawAmount, rawRange, rawStyle, rawLatencyMode,
        rawStereoMode, rawChannelLink, rawSpeed, rawAttackTrim, rawReleaseTrim, rawListen,
        numRawParams
    };

    WendrelAudioProcessor();
    ~WendrelAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    tesmar::presets::Adapter makeUserPresetAdapter(); // for the user-preset menu; changes nothing

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;

    // A/B snapshots, message thread. Selecting the live slot again does nothing.
    void selectLiveSlot (bool makeA);
    void copyLiveSlotToOther();

    // Message thread: analyses the captured input and sets "bandLo", "bandHi" and
    // "amount" as host gestures, and the calibration. False (nothing changed)
    // without two seconds of capture or a confident result.
    bool learn();
    // Message thread: sets a learned result as learn does, each value snapped to
    // its parameter's step and range.
    void applyLearnResult (const wendrel::engine::LearnResult& result);

    // The parameter tree, state type "PARAMETERS".
    juce::AudioProcessorValueTreeState apvts;

    // Analyser feeds: written by the audio thread, drained by the editor.
    wendrel::engine::SampleFifo inputFifo;  // mono dry input after the latency delay
    wendrel::engine::SampleFifo outputFifo; // mono engine output
    // Written by the audio thread every block, read by the views without locks.
    std::atomic<double> playheadSeconds { 0.0 };
    // The last mono dry samples for LEARN: audio thread writes, LEARN copies out.
    wendrel::engine::CaptureRing captureRing;
    // Live values: written by the audio thread at the end of every block, read by the views.
    std::atomic<float> liveReductionDb { 0.0f };
    std::atomic<float> liveConfidence { 0.0f };
    std::atomic<float> liveThresholdDb { -120.0f };
    // LEARN calibration: written by LEARN and state loading, read by the audio thread once per block.
    std::atomic<float> refCalDb { 0.0f };
    // Caps the engine's command at the band's excess over the voice plus 10 dB.
    static constexpr float reductionMarginDb = -10.0f;
    // The DSP engine: owned by the audio thread (prepareToPlay aside); the views
    // read only its feed, through the feed's own readers.
    wendrel::engine::WendrelEngine engine;
    // Sample rate of the FIFOs' samples: written by prepareToPlay, read by the analyser.
    std::atomic<double> preparedSampleRate { 48000.0 };
    // The loaded state predates version 2: written by state loading, read by the audio thread.
    std::atomic<bool> legacyState { false };
    // A is the live slot: written by the A/B operations and state loading, read by the editor.
    std::atomic<bool> liveSlotIsA { true };
    // Guards otherSlot. Lock order: abLock first, then the parameter tree's own lock.
    juce::CriticalSection abLock;
    // Parameter state of the non-live A/B slot; invalid while empty. Guarded by abLock.
    juce::ValueTree otherSlot;

private:
    // Sums over a block for the bypass level match.
    struct LevelSums
    {
        double drySquares = 0.0;
        double wetSquares = 0.0;
    };

    // Mask attack and release times in ms from Speed and the trims, recomputed
    // only when one of them changes.
    struct MaskTimes
    {
        std::pair<float, float> get (float speed, float attackTrim, float releaseTrim, bool legacy) noexcept;

        float lastSpeed = std::numeric_limits<float>::quiet_NaN(), lastAttackTrim = 0.0f, lastReleaseTrim = 0.0f;
        bool lastLegacy = false;
        float attackMs = 0.8f, releaseMs = 10.0f;
    };

    int latencyForMode() const;
    void writeParameterValuesIntoTree();
    wendrel::engine::EngineSettings makeEngineSettings() const noexcept;
    void setListenCutoffs (float bandLo, float bandHi) noexcept;
    void processChunk (juce::AudioBuffer<float>& buffer, int start, int length, int numChannels,
                       int listen, int& delayLength, LevelSums& sums) noexcept;
    bool runEngine (float* const* channels, int numChannels, int length, bool wantsRemoved, int& switchAt) noexcept;
    float listenOutput (int listen, int ch, float dry, float wet, float removed,
                        float trim, float mix, float match) noexcept;
    void matchLevels (const LevelSums& sums, int numChannels, int numSamples) noexcept;

    // Written by the tree (any thread), read lock-free by the audio thread.
    std::array<std::atomic<float>*, numRawParams> rawParams {};
    juce::RangedAudioParameter* bypassParameter = nullptr;
    // A VST3 in a host that breaks mono -> mono: set by the constructor, read on
    // whatever thread the host asks for bus layouts.
    const bool declinesMonoToMono;

    // Everything below belongs to the audio thread; prepareToPlay sizes it.
    juce::SmoothedValue<float> outputGainSmoother { 0.0f };   // output trim gain, 10 ms
    float outputGainDb = 0.0f;                                // the trim the smoother aims at, in dB
    juce::SmoothedValue<float> bypassMixSmoother { 0.0f };    // processed share: 1 processing, 0 bypassed, 10 ms
    juce::SmoothedValue<float> levelMatchSmoother { 0.0f };   // bypass level-match gain, 100 ms
    std::vector<float> monoScratch = std::vector<float> (8192, 0.0f); // per-chunk mono mix
    std::vector<float> pathGains = std::vector<float> (8192, 1.0f);   // per-chunk engine path fade
    std::uint64_t samplesProcessed = 0;
    double sampleRate = 48000.0;
    juce::AudioBuffer<float> dryBuffer;     // the current chunk's input
    juce::AudioBuffer<float> removedBuffer; // the engine's correction output for "Removed"
    std::array<std::vector<float>, 2> delayLines; // dry path delay in Precise
    int delayWritePos = 0;
    double dryPower = 1.0e-12;
    double wetPower = 1.0e-12;
    float levelMatchCoeff = 0.999f;
    int levelMatchBlockLength = -1;      // block length levelMatchBlockFactor was made for
    double levelMatchBlockFactor = 0.0;  // 1 - levelMatchCoeff ^ block length
    MaskTimes maskTimes;
    wendrel::engine::EngineSettings lastEngineSettings; // what the engine was last given
    bool engineSettingsSent = false;                    // false until the first block after prepare
    // Listen filters, one per channel: low-pass at "bandLo", high-pass at "bandLo",
    // low-pass at "bandHi", high-pass at "bandHi".
    std::array<juce::dsp::LinkwitzRileyFilter<float>, 2> voiceLowPass, bandHighPass, bandLowPass, voiceHighPass;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WendrelAudioProcessor)
};
} // namespace wendrel
