#pragma once

#include "engine/DetectorRecords.h"
#include "engine/EventTracker.h"
#include "engine/SpectralFrameProcessor.h"

#include <array>
#include <cstdint>
#include <vector>

namespace wendrel::engine
{
// The spectral sibilance detector. Every 48 samples it analyses one frame: band and
// voice levels, K-weighted loudness, tilt, centroid and flatness from 2 kHz up, the
// onset jump, the sibilance likelihood, the threshold and a smoothed reduction
// target. The result is lastFrame (and, with the trace on, one more trace record);
// the same analysis drives the event tracker.
//
// Used by one thread at a time (the engine's chain on the audio thread, LEARN's
// private chain on the message thread); takes no lock. process() allocates nothing
// unless the trace is on and outgrows the room reserved by prepare().
//
// Non-finite input samples are read as 0 and finite ones are limited to
// +-maxInputMagnitude, so a NaN or infinity in the signal reads as a short dropout
// and never reaches the smoothing state.
class DetectorChain
{
public:
    static constexpr int numBins = SpectralFrameProcessor::numBins;
    static constexpr int maxChunk = 1024;
    static constexpr float maxInputMagnitude = 1.0e4f;
    static constexpr size_t traceReserve = 65536;

    DetectorChain();

    // Sets the chain up for a sample rate and installs the frame analysis. Keeps the
    // settings and the smoothing state (see resetState); restarts the frame clock.
    void prepare (double sampleRate, bool captureTrace);

    // Clears the running state: frames, powers, tracker, smoothers, history, clock.
    void resetState() noexcept;

    // Feeds the detector signal; one frame is analysed per 48 samples.
    void process (const float* samples, int numSamples) noexcept;

    // Written by the owner between calls.
    DetectorSettings settings;
    BandBins band;

    // Read by the owner between calls (written by process on the same thread).
    FrameRecord lastFrame;
    std::array<float, numBins> power {};   // the last frame's power spectrum
    EventTracker tracker;
    std::vector<FrameRecord> trace;        // one record per frame when captureTrace is set

    double getSampleRate() const noexcept { return sampleRate; }
    double getFramePeriod() const noexcept { return framePeriod; }
    int64_t getFrameCount() const noexcept { return frameCount; }
    // Samples still to come before the next frame is analysed: 1 .. 48. Frames
    // complete on a fixed grid of the stream since prepare (after 48, 96 ... samples).
    int samplesToNextFrame() const noexcept { return frames.samplesToNextFrame(); }
    bool isCapturingTrace() const noexcept { return captureTrace; }
    int getVoiceLoBin() const noexcept { return voiceLoBin; }
    int getVoiceHiBin() const noexcept { return voiceHiBin; }
    int getCentroidFromBin() const noexcept { return centroidFromBin; }
    int getTiltLowFromBin() const noexcept { return tiltLowFromBin; }
    int getTiltLowToBin() const noexcept { return tiltLowToBin; }
    int getTiltHighFromBin() const noexcept { return tiltHighFromBin; }
    int getTiltHighToBin() const noexcept { return tiltHighToBin; }
    const std::array<float, numBins>& getKWeight() const noexcept { return kWeight; }

private:
    void buildKWeighting() noexcept;
    void analyseFrame (const float* spectrum) noexcept;

    SpectralFrameProcessor frames;
    int32_t voiceLoBin = 1;
    int32_t voiceHiBin = 15;
    int32_t centroidFromBin = 11;
    std::array<float, numBins> kWeight {};
    int32_t tiltLowFromBin = 1;
    int32_t tiltLowToBin = 8;
    int32_t tiltHighFromBin = 16;
    int32_t tiltHighToBin = 48;
    float loudnessCoeff = 0.0f;
    float tiltCoeff = 0.0f;
    float loudnessPower = 1.0e-12f;
    float tiltLowPower = 1.0e-12f;
    float tiltHighPower = 1.0e-12f;
    double sampleRate = 48000.0;
    double framePeriod = 0.001;
    float confidenceCoeff = 0.0f, confidence = 0.0f;
    float voiceEnvelopeCoeff = 0.0f, voiceEnvelopeDb = -120.0f;
    float reductionCoeff = 0.0f, reduction = 0.0f;
    float bandAttackCoeff = 0.0f, bandReleaseCoeff = 0.0f;
    float smoothCoeff = 0.0f, bandAmp = 0.0f, voiceAmp = 0.0f, centroid = 0.0f, flatness = 0.0f;
    std::array<float, 4> bandHistory { -120.0f, -120.0f, -120.0f, -120.0f };
    int32_t historyIndex = 0;
    int64_t frameCount = 0;
    std::array<float, maxChunk> scratch {};
    bool captureTrace = false;

    JUCE_DECLARE_NON_COPYABLE (DetectorChain)
};
} // namespace wendrel::engine
