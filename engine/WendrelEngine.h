#pragma once

#include "engine/DetectorChain.h"
#include "engine/EngineSettings.h"
#include "engine/EventFeed.h"
#include "engine/LinkwitzRileyFilter.h"
#include "engine/SpectralFrameProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace wendrel::engine
{
// The de-esser. For each chunk of at most 48 samples of one or two channels it
// forms the detector signal for the stereo mode, runs the detector, derives the
// commanded reduction and reduces the esses in place: in Precise through a per-bin
// gain mask inside each channel's spectral path (191 samples of latency), in Live
// through zero-latency filters (a dynamic high shelf for Smooth, a three-band
// Linkwitz-Riley split for Split and Surgical). Path changes fade through silence.
//
// prepare runs while audio is stopped; setSettings and process run on the audio
// thread and allocate nothing. Only the feed is read from other threads.
class WendrelEngine
{
public:
    static constexpr int numBins = SpectralFrameProcessor::numBins;
    static constexpr int maxChunk = 48;
    static constexpr int latencySamples = SpectralFrameProcessor::latencySamples;

    // Indices into each channel's row of bandSplit.
    enum BandSplitFilter
    {
        lowLowpass, lowHighpass, bandLowpass, bandHighpass, lowAllpass, numBandSplitFilters
    };

    WendrelEngine();

    void prepare (double newSampleRate, int maximumBlockSize);
    void setSettings (const EngineSettings& s, float attackMs, float releaseMs) noexcept;

    // Processes samples startSample .. startSample + numSamples - 1 of one or two
    // channels in place (numSamples at most maxChunk). removedOut is null or one
    // pointer per processed channel that receives the correction signal (non-zero
    // only on the Live band split). A call may span a frame boundary; callers that
    // cut their pieces at samplesToNextFrame save the engine splitting them.
    void process (float* const* channels, int numChannels, int startSample, int numSamples,
                  float* const* removedOut) noexcept;

    // Samples still to come before the detector's next frame: 1 .. maxChunk. The
    // masks and the Live filters move only at these boundaries of the stream, so
    // the output does not depend on how the caller cuts its pieces.
    int samplesToNextFrame() const noexcept { return detector.samplesToNextFrame(); }

    // Everything below is owned by the audio thread (prepare aside); the processor
    // reads commandedReductionDb, live and detector.lastFrame on that thread after
    // process, and the views read only feed, through its own reader functions.
    DetectorChain detector;
    SpectralFrameProcessor frames[2];
    EngineSettings settings;
    BinRange binRange;
    float targetMask[numBins] {};
    float smoothedMask[numBins] {};
    float maskAttackCoeff = 0.5f;
    float maskReleaseCoeff = 0.9f;
    float commandedReductionDb = 0.0f;
    float smoothedReductionDb = 0.0f;
    std::int32_t crossfadeState = 0; // 0 none, 1 fading out, 2 fading in
    float crossfadeGain = 1.0f;
    bool live = false;
    bool pendingLive = false;
    bool started = false;
    std::int32_t liveStyle = 2;      // 0 the shelf, 1 or 2 the band split
    std::int32_t pendingLiveStyle = 2;
    std::int32_t stereoMode = 0;     // stereo mode in use: 0 Stereo, 1 Mid Focus, 2 Sides
    std::int32_t pendingStereoMode = 0;
    std::int32_t fadeInHold = 0;     // samples the fade-in still waits at silence
    // Path gain of each sample of the last process call (at most maxChunk samples),
    // written only when pieceFaded (some sample of the call faded); pieceSwitchAt is
    // the sample at which the path changed in that call, or -1. The processor fades
    // and switches its dry path by them.
    float pathGain[maxChunk] {};
    bool pieceFaded = false;
    std::int32_t pieceSwitchAt = -1;
    juce::IIRFilter shelves[2];
    LinkwitzRileyFilter bandSplit[numBandSplitFilters][2];
    std::vector<float> detectorInput, processedPart, otherPart, removedPart;
    std::vector<float> otherDelay;
    std::int32_t otherDelayIndex = 0;
    EventFeed feed;
    double sampleRate = 48000.0;
    float binHz = 187.5f;

private:
    void processPiece (float* left, float* right, float* removedLeft, float* removedRight, int offset,
                       int numSamples) noexcept;
    void updateMasks() noexcept;
    void stepLiveReduction() noexcept;
    void updateLiveFilters() noexcept;
    void processChannel (float* x, int numSamples, int channel, float* removed) noexcept;
    void processBandSplit (float* x, int numSamples, int channel, float* removed) noexcept;
    void applyChannelGain (float* spectrum, int channel) noexcept;
    void runCrossfade (float* left, float* right, float* removedLeft, float* removedRight, int offset,
                       int numSamples) noexcept;
    void clearPathState() noexcept;
    bool isUnlinked() const noexcept;

    // Detector frames seen so far; the masks and the Live ride step once per frame.
    std::int64_t framesSeen = 0;

    // The Live filters (shelf coefficients, band-split cut-offs and band gain) take
    // the ride and the settings at the first sample of each frame's cell and when
    // their path starts afresh, never where a caller's block happens to end.
    bool liveFiltersDue = true;
    float liveBandGain = 1.0f;

    // The settings the band bins and mask coefficients were last worked out from;
    // NaN until the first call after prepare, so that the first one always works.
    struct DerivedFrom
    {
        float bandLo = std::numeric_limits<float>::quiet_NaN();
        float bandHi = std::numeric_limits<float>::quiet_NaN();
        float attackMs = std::numeric_limits<float>::quiet_NaN();
        float releaseMs = std::numeric_limits<float>::quiet_NaN();
    } derivedFor;

    JUCE_DECLARE_NON_COPYABLE (WendrelEngine)
};
} // namespace wendrel::engine
