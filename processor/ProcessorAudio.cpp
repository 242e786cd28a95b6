// The audio callback: engine settings, chunking, listen modes, output trim,
// level-matched bypass, the dry delay and the hand-offs to the message thread.
#include "processor/WendrelAudioProcessor.h"

#include "engine/EngineMath.h"

#include <algorithm>
#include <cmath>

namespace wendrel
{
namespace
{
    constexpr int minimumChunk = 65536;

    // The dry delay lines must line up with the engine's Precise path.
    static_assert (WendrelAudioProcessor::preciseLatencySamples == engine::WendrelEngine::latencySamples);

    float gainFromDb (float db) noexcept { return juce::Decibels::decibelsToGain (db); }

    // Linkwitz-Riley coefficients break down at and above Nyquist, which a band
    // edge reaches at low sample rates (20 kHz at 32 kHz).
    float belowNyquist (float hz, double rate) noexcept
    {
        return std::min (hz, static_cast<float> (0.49 * rate));
    }
} // namespace

void WendrelAudioProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    outputGainSmoother.reset (newSampleRate, 0.01);
    bypassMixSmoother.reset (newSampleRate, 0.01);
    levelMatchSmoother.reset (newSampleRate, 0.1);
    outputGainDb = rawParams[rawOutput]->load();
    outputGainSmoother.setCurrentAndTargetValue (gainFromDb (outputGainDb));
    bypassMixSmoother.setCurrentAndTargetValue (rawParams[rawBypass]->load() > 0.5f ? 0.0f : 1.0f);
    levelMatchSmoother.setCurrentAndTargetValue (1.0f);

    engine.prepare (newSampleRate, maximumExpectedSamplesPerBlock);
    engineSettingsSent = false;

    sampleRate = newSampleRate;
    preparedSampleRate = newSampleRate;
    captureRing.restartWindow (newSampleRate);
    samplesProcessed = 0;
    playheadSeconds = 0.0;

    const int chunk = std::max (2 * std::max (0, maximumExpectedSamplesPerBlock), minimumChunk);
    dryBuffer.setSize (2, chunk, false, false, true);
    removedBuffer.setSize (2, chunk, false, false, true);
    removedBuffer.clear();
    monoScratch.resize (static_cast<size_t> (chunk), 0.0f);
    pathGains.resize (static_cast<size_t> (chunk), 1.0f);

    for (auto& line : delayLines)
        line.assign (static_cast<size_t> (preciseLatencySamples), 0.0f);
    delayWritePos = 0;

    dryPower = wetPower = 1.0e-12;
    levelMatchCoeff = static_cast<float> (std::exp (-1.0 / (0.4 * newSampleRate)));
    levelMatchBlockLength = -1;

    const juce::dsp::ProcessSpec spec { newSampleRate,
                                        static_cast<juce::uint32> (std::max (2 * maximumExpectedSamplesPerBlock, 4096)),
                                        1 };
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto c = static_cast<size_t> (ch);
        for (auto* f : { &voiceLowPass[c], &bandHighPass[c], &bandLowPass[c], &voiceHighPass[c] })
            f->prepare (spec);
        voiceLowPass[c].setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
        bandLowPass[c].setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
        bandHighPass[c].setType (juce::dsp::LinkwitzRileyFilterType::highpass);
        voiceHighPass[c].setType (juce::dsp::LinkwitzRileyFilterType::highpass);
    }

    setLatencySamples (latencyForMode());
}

std::pair<float, float> WendrelAudioProcessor::MaskTimes::get (float speed, float attackTrim, float releaseTrim, bool legacy) noexcept
{
    if (speed == lastSpeed && attackTrim == lastAttackTrim && releaseTrim == lastReleaseTrim && legacy == lastLegacy)
        return { attackMs, releaseMs };

    lastSpeed = speed;
    lastAttackTrim = attackTrim;
    lastReleaseTrim = releaseTrim;
    lastLegacy = legacy;

    // Speed scales both times, the trims each one; older states keep the
    // narrower limits they were made with.
    const auto speedScale = std::pow (2.0f, -speed / 50.0f);
    attackMs = 0.8f * speedScale * std::pow (2.0f, attackTrim / 50.0f);
    releaseMs = 10.0f * speedScale * std::pow (2.0f, releaseTrim / 50.0f);
    attackMs = legacy ? std::clamp (attackMs, 0.2f, 2.0f) : std::clamp (attackMs, 0.2f, 3.2f);
    releaseMs = legacy ? std::clamp (releaseMs, 4.0f, 30.0f) : std::clamp (releaseMs, 2.5f, 40.0f);
    return { attackMs, releaseMs };
}

engine::EngineSettings WendrelAudioProcessor::makeEngineSettings() const noexcept
{
    const auto raw = [this] (RawParam p) { return rawParams[static_cast<size_t> (p)]->load (std::memory_order_relaxed); };

    engine::EngineSettings s;
    s.bandLo = raw (rawBandLo);
    s.bandHi = raw (rawBandHi);
    s.absoluteThreshold = raw (rawThresholdMode) > 0.5f;
    s.thresholdOffset = raw (rawThresholdOffset);
    s.absThreshold = raw (rawAbsThreshold);
    s.refCalDb = refCalDb.load (std::memory_order_relaxed);
    s.amount = raw (rawAmount);
    s.range = raw (rawRange);
    s.targetOffsetDb = -2.0f;
    s.sensitivity = raw (rawSensitivity);
    s.style = static_cast<std::int32_t> (raw (rawStyle));
    s.live = raw (rawLatencyMode) > 0.5f;
    s.stereoMode = static_cast<std::int32_t> (raw (rawStereoMode));
    s.channelLink = raw (rawChannelLink);
    s.speed = raw (rawSpeed);
    s.attackTrim = raw (rawAttackTrim);
    s.releaseTrim = raw (rawReleaseTrim);
    s.reductionMarginDb = reductionMarginDb;
    s.legacyState = legacyState.load (std::memory_order_relaxed);
    return s;
}

void WendrelAudioProcessor::setListenCutoffs (float bandLo, float bandHi) noexcept
{
    const auto lo = belowNyquist (bandLo, sampleRate);
    const auto hi = belowNyquist (bandHi, sampleRate);
    for (size_t c = 0; c < 2; ++c)
    {
        voiceLowPass[c].setCutoffFrequency (lo);
        bandHighPass[c].setCutoffFrequency (lo);
        bandLowPass[c].setCutoffFrequency (hi);
        voiceHighPass[c].setCutoffFrequency (hi);
    }
}

void WendrelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Hosts always prepare first; without it there is nothing sized to work with.
    if (dryBuffer.getNumSamples() == 0)
        return;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = std::min ({ buffer.getNumChannels(), getTotalNumOutputChannels(), 2 });

    if (getTotalNumInputChannels() == 1 && getTotalNumOutputChannels() == 2 && buffer.getNumChannels() >= 2
        && numSamples >= 1 && ! buffer.hasBeenCleared())
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    const bool bypassed = rawParams[rawBypass]->load() > 0.5f;
    const int listen = static_cast<int> (rawParams[rawListen]->load());
    const auto outputDb = rawParams[rawOutput]->load();
    if (outputDb != outputGainDb)
    {
        outputGainDb = outputDb;
        outputGainSmoother.setTargetValue (gainFromDb (outputDb));
    }
    bypassMixSmoother.setTargetValue (bypassed ? 0.0f : 1.0f);

    const auto settings = makeEngineSettings();

    // The engine keeps what it was last given; only a change is passed on.
    if (! engineSettingsSent || ! (settings == lastEngineSettings))
    {
        const auto [attackMs, releaseMs] = maskTimes.get (settings.speed, settings.attackTrim, settings.releaseTrim, settings.legacyState);
        engine.setSettings (settings, attackMs, releaseMs);
        lastEngineSettings = settings;
        engineSettingsSent = true;
    }

    if (listen == 1 || listen == 2)
        setListenCutoffs (settings.bandLo, settings.bandHi);

    int delayLength = engine.live ? 0 : preciseLatencySamples;
    const int chunk = std::max (1, dryBuffer.getNumSamples());

    LevelSums sums;
    if (numChannels > 0)
        for (int start = 0; start < numSamples; start += chunk)
            processChunk (buffer, start, std::min (chunk, numSamples - start), numChannels, listen, delayLength, sums);

    liveReductionDb.store (engine.commandedReductionDb, std::memory_order_relaxed);
    liveConfidence.store (engine.detector.lastFrame.confidence, std::memory_order_relaxed);
    liveThresholdDb.store (engine.detector.lastFrame.thresholdDb, std::memory_order_relaxed);

    matchLevels (sums, numChannels, numSamples);

    samplesProcessed += static_cast<std::uint64_t> (numSamples);
    playheadSeconds.store (static_cast<double> (samplesProcessed) / sampleRate, std::memory_order_relaxed);
}

void WendrelAudioProcessor::processChunk (juce::AudioBuffer<float>& buffer, int start, int length, int numChannels,
                                          int listen, int& delayLength, LevelSums& sums) noexcept
{
    // A view of the host's channels from this chunk's first sample on.
    float* channels[2] = { buffer.getWritePointer (0, start),
                           buffer.getWritePointer (numChannels > 1 ? 1 : 0, start) };

    // Every path below (dry, delay lines, listen filters, level match, FIFOs,
    // capture ring) reads the input exactly as the engine does.
    for (int ch = 0; ch < numChannels; ++ch)
        engine::sanitiseSamples (channels[ch], length, engine::DetectorChain::maxInputMagnitude);

    for (int ch = 0; ch < numChannels; ++ch)
        dryBuffer.copyFrom (ch, 0, buffer, ch, start, length);

    int switchAt = -1;
    const bool fades = runEngine (channels, numChannels, length, listen == 3, switchAt);
    float* removed[2] = { removedBuffer.getWritePointer (0), removedBuffer.getWritePointer (1) };

    const float* wetL = channels[0];
    const float* wetR = channels[numChannels > 1 ? 1 : 0];
    for (int i = 0; i < length; ++i)
        monoScratch[static_cast<size_t> (i)] = 0.5f * (wetL[i] + wetR[i]);
    outputFifo.push (monoScratch.data(), length);

    // Position in the delay lines of sample i, stepped instead of divided per sample.
    int delayPos = delayWritePos;
    const float* dryIn[2] = { dryBuffer.getReadPointer (0), dryBuffer.getReadPointer (1) };
    float* lines[2] = { delayLines[0].data(), delayLines[1].data() };
    const auto channelScale = 1.0f / static_cast<float> (numChannels);
    double drySquares = 0.0, wetSquares = 0.0;

    for (int i = 0; i < length; ++i)
    {
        // The dry path changes its delay where the engine changes paths, in silence,
        // and starts again from empty lines so that nothing old is replayed.
        if (i == switchAt)
        {
            delayLength = engine.live ? 0 : preciseLatencySamples;
            for (auto& line : delayLines)
                std::fill (line.begin(), line.end(), 0.0f);
            delayPos = delayWritePos = 0;
        }

        const auto pathGain = fades ? pathGains[static_cast<size_t> (i)] : 1.0f;
        const auto trim = outputGainSmoother.getNextValue();
        const auto mix = bypassMixSmoother.getNextValue();
        const auto match = levelMatchSmoother.getNextValue();
        float drySum = 0.0f;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto line = static_cast<size_t> (std::min (ch, 1));
            auto dry = dryIn[line][i];
            if (delayLength > 0)
                std::swap (dry, lines[line][delayPos]);

            const auto wet = channels[ch][i];
            drySum += dry;
            // The dry path fades through the engine's path switches with the wet one.
            dry *= pathGain;
            drySquares += static_cast<double> (dry) * dry;
            const auto trimmedWet = static_cast<double> (trim * wet);
            wetSquares += trimmedWet * trimmedWet;

            channels[ch][i] = listenOutput (listen, ch, dry, wet, removed[line][i], trim, mix, match);
        }

        monoScratch[static_cast<size_t> (i)] = drySum * channelScale;
        if (delayLength > 0 && ++delayPos == delayLength)
            delayPos = 0;
    }

    if (delayLength > 0)
        delayWritePos = delayPos;
    sums.drySquares += drySquares;
    sums.wetSquares += wetSquares;

    inputFifo.push (monoScratch.data(), length);
    for (int i = 0; i < length; ++i)
        captureRing.push (monoScratch[static_cast<size_t> (i)]);
    captureRing.publish();
}

// Runs the engine over the chunk in pieces of at most 48 samples, each ending at
// the latest where the engine's next frame completes: the engine's filters move
// only there, so its output does not depend on where the host's blocks end.
// Returns whether any piece faded between paths, with the fade's gain per sample
// in pathGains and the sample at which the path changed in switchAt (-1 for none).
bool WendrelAudioProcessor::runEngine (float* const* channels, int numChannels, int length, bool wantsRemoved,
                                       int& switchAt) noexcept
{
    float* removed[2] = { removedBuffer.getWritePointer (0), removedBuffer.getWritePointer (1) };
    auto* gains = pathGains.data();
    bool fades = false;

    for (int pos = 0, n = 0; pos < length; pos += n)
    {
        n = std::min (engine.samplesToNextFrame(), length - pos);
        engine.process (channels, numChannels, pos, n, wantsRemoved ? removed : nullptr);

        if (engine.pieceFaded)
        {
            if (! fades)
                std::fill (gains, gains + pos, 1.0f);
            fades = true;
            std::copy (engine.pathGain, engine.pathGain + n, gains + pos);
            if (engine.pieceSwitchAt >= 0)
                switchAt = pos + engine.pieceSwitchAt;
        }
        else if (fades)
        {
            std::fill (gains + pos, gains + pos + n, 1.0f);
        }
    }
    return fades;
}

float WendrelAudioProcessor::listenOutput (int listen, int ch, float dry, float wet, float removed,
                                           float trim, float mix, float match) noexcept
{
    const auto c = static_cast<size_t> (ch);
    switch (listen)
    {
        case 1: // Band: what the detector listens to
            return bandLowPass[c].processSample (0, bandHighPass[c].processSample (0, dry));
        case 2: // Voice: everything but the band
            return voiceHighPass[c].processSample (0, dry) + voiceLowPass[c].processSample (0, dry);
        case 3: // Removed: what the engine takes away
            return (dry + removed - wet) * trim;
        default:
            return match * dry * (1.0f - mix) + trim * wet * mix;
    }
}

void WendrelAudioProcessor::matchLevels (const LevelSums& sums, int numChannels, int numSamples) noexcept
{
    // A one-pole average of both powers with a 0.4 s time constant whatever the block size.
    const auto n = static_cast<double> (std::max (1, numChannels * numSamples));
    // The block length rarely changes, so its smoothing factor is kept.
    if (numSamples != levelMatchBlockLength)
    {
        levelMatchBlockLength = numSamples;
        levelMatchBlockFactor = static_cast<double> (1.0f - std::pow (levelMatchCoeff, static_cast<float> (numSamples)));
    }
    const auto a = levelMatchBlockFactor;
    dryPower += (sums.drySquares / n - dryPower) * a;
    wetPower += (sums.wetSquares / n - wetPower) * a;

    if (dryPower > 1.0e-10 && wetPower > 1.0e-10)
        levelMatchSmoother.setTargetValue (std::clamp (static_cast<float> (std::sqrt (wetPower / dryPower)), 0.7f, 1.4f));
}
} // namespace wendrel
