/*
 * Reduces a detected frequency band in mono or stereo audio along one of two paths: a spectral
 * path that scales each channel's STFT bins by a smoothed per-bin mask, or a Live path that uses a
 * high shelf or a Linkwitz-Riley band split whose gain follows a smoothed reduction in dB.
 * process() cuts each call into pieces that end at detector frame boundaries. processPiece feeds
 * the detector a mono or side mix, derives the commanded reduction, advances the mask or the ride
 * once per completed frame, and then runs the channels (or the mid or side part) through the
 * current path. setSettings caches the band bins and time constants. Once audio has started, it
 * queues path and stereo-mode changes behind a fade-out, a state clear and a fade-in. pathGain
 * records the per-sample fade gain for the current call.
 */
#include "engine/WendrelEngine.h"

#include "engine/EngineMath.h"
#include "engine/ReductionMasks.h"

#include <algorithm>
#include <cmath>

namespace wendrel::engine
{
namespace
{
// isUnlinked treats a channel link at or above this percentage as fully linked.
constexpr float linkedAbovePercent = 99.5f;

void sanitise (float* x, int numSamples) noexcept
{
    sanitiseSamples (x, numSamples, DetectorChain::maxInputMagnitude);
}

// One-pole coefficient per detector hop: exp(-hop time / time constant). For example, a 1 ms hop
// with a 10 ms time gives exp(-0.1), about 0.905. A zero, negative or NaN time gives 0, so the
// smoothed value jumps straight to its target.
float maskCoeff (double sampleRate, float timeMs) noexcept
{
    if (! (timeMs > 0.0f))
        return 0.0f;

    return (float) std::exp (-((double) hopSamples / sampleRate) / ((double) timeMs * 0.001));
}
} // namespace

// prepare() refills both masks with 1 (no cut), so these zeros last only until then.
WendrelEngine::WendrelEngine()
{
    std::fill (std::begin (targetMask), std::end (targetMask), 0.0f);
    std::fill (std::begin (smoothedMask), std::end (smoothedMask), 0.0f);
}

//==============================================================================
void WendrelEngine::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    detector.prepare (sampleRate, false);

    for (int ch = 0; ch < 2; ++ch)
        frames[ch].setFrameCallback ([this, ch] (float* spectrum) { applyChannelGain (spectrum, ch); });

    for (auto& shelf : shelves)
        shelf.reset();

    // Each band-split filter serves a single audio channel, so the spec declares one channel;
    // processBandSplit always uses the filter's slot 0.
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) std::max (2 * maximumBlockSize, 4096), 1 };
    using Type = juce::dsp::LinkwitzRileyFilterType;
    // types[f] must fit the cut-off updateLiveFilters gives bandSplit[f]: lowpass and highpass at
    // the low cut, lowpass and highpass at the high cut, and an allpass at the high cut that keeps
    // the low branch in phase with the other two.
    const Type types[numBandSplitFilters] { Type::lowpass, Type::highpass, Type::lowpass, Type::highpass, Type::allpass };

    for (int f = 0; f < numBandSplitFilters; ++f)
    {
        for (auto& filter : bandSplit[f])
        {
            filter.prepare (spec);
            filter.setType (types[f]);
        }
    }

    detectorInput.assign (maxChunk, 0.0f);
    processedPart.assign (maxChunk, 0.0f);
    otherPart.assign (maxChunk, 0.0f);
    removedPart.assign (maxChunk, 0.0f);
    otherDelay.assign ((size_t) latencySamples, 0.0f);

    // This is the width of one bin of the 256-point FFT; at 48 kHz it is 187.5 Hz.
    binHz = (float) (sampleRate * 0.00390625);
    derivedFor = {}; // the band and mask times are worked out afresh for the new rate

    detector.resetState();
    // The count is taken after the reset, so frames counted before it never trigger mask updates.
    framesSeen = detector.getFrameCount();

    std::fill (std::begin (targetMask), std::end (targetMask), 1.0f);
    std::fill (std::begin (smoothedMask), std::end (smoothedMask), 1.0f);

    clearPathState();

    commandedReductionDb = smoothedReductionDb = 0.0f;
    live = pendingLive = false;
    crossfadeState = 0;
    crossfadeGain = 1.0f;
    fadeInHold = 0;
    pieceFaded = false;
    pieceSwitchAt = -1;
    // While started is false, setSettings adopts the path and stereo mode directly, with no fade.
    started = false;

    feed.restartEpoch();
}

void WendrelEngine::setSettings (const EngineSettings& s, float attackMs, float releaseMs) noexcept
{
    settings = s;
    detector.settings = DetectorSettings { s.bandLo, s.bandHi, s.absoluteThreshold, s.thresholdOffset,
                                           s.absThreshold, s.refCalDb, s.amount, s.range,
                                           s.targetOffsetDb, s.sensitivity };

    // Settings arrive with every block but rarely change; what they derive is kept.
    if (s.bandLo != derivedFor.bandLo || s.bandHi != derivedFor.bandHi)
    {
        detector.band.setFromHz (s.bandLo, s.bandHi);
        // At 48 kHz, a band of 4500 to 10000 Hz maps to bins 24 and 53 (53.3 rounded). The clamps
        // keep DC out of the band and keep the high bin at least one above the low bin.
        binRange.loBin = std::clamp (nearest (s.bandLo / binHz), 1, 127);
        binRange.hiBin = std::clamp (nearest (s.bandHi / binHz), binRange.loBin + 1, 128);
        binRange.binHz = binHz;
        derivedFor.bandLo = s.bandLo;
        derivedFor.bandHi = s.bandHi;
    }

    if (attackMs != derivedFor.attackMs || releaseMs != derivedFor.releaseMs)
    {
        maskAttackCoeff = maskCoeff (sampleRate, attackMs);
        maskReleaseCoeff = maskCoeff (sampleRate, releaseMs);
        derivedFor.attackMs = attackMs;
        derivedFor.releaseMs = releaseMs;
    }

    const auto newLive = s.live;
    const auto newStyle = s.style;
    const auto newStereoMode = s.stereoMode;

    // Before the first process call there is no output to fade, so requests take effect at once.
    if (! started)
    {
        live = pendingLive = newLive;
        liveStyle = pendingLiveStyle = newStyle;
        stereoMode = pendingStereoMode = newStereoMode;
        return;
    }

    // A new stereo mode feeds each path's filters and frames a different signal
    // from the one they hold, so it fades like a path change.
    const auto shelfChange = live && newLive && newStyle != liveStyle && (newStyle == 0 || liveStyle == 0);
    // Only a move between the shelf (style 0) and a band-split style changes Live's filters; a
    // move between two band-split styles is taken without a fade.
    const auto needsFade = newLive != live || shelfChange || newStereoMode != stereoMode;

    // While a fade runs it always lands on the newest request, even one that
    // returns to the path in use, so a quick toggle never ends on a stale path.
    if (needsFade || crossfadeState != 0)
    {
        pendingLive = newLive;
        pendingLiveStyle = newStyle;
        pendingStereoMode = newStereoMode;
    }

    // A running fade is never restarted; it simply picks up the pending values when it reaches
    // silence. With no fade running or needed, a new style applies at once.
    if (needsFade && crossfadeState == 0)
        crossfadeState = 1;
    else if (! needsFade && crossfadeState == 0)
        liveStyle = newStyle;
}

//==============================================================================
void WendrelEngine::process (float* const* channels, int numChannels, int startSample, int numSamples,
                             float* const* removedOut) noexcept
{
    // These are reset for every call: pathGain describes only this call's samples, and
    // pieceSwitchAt stays -1 unless a switch happens here.
    started = true;
    pieceFaded = false;
    pieceSwitchAt = -1;

    if (channels == nullptr || numChannels < 1 || numSamples <= 0)
        return;

    if (channels[0] == nullptr)
        return;

    auto* left = channels[0] + startSample;
    auto* right = (numChannels >= 2 && channels[1] != nullptr) ? channels[1] + startSample : nullptr;
    auto* removedLeft = (removedOut != nullptr && removedOut[0] != nullptr) ? removedOut[0] + startSample : nullptr;
    // A removed output for the right channel exists only when both a left removed buffer and a
    // right input exist.
    auto* removedRight = (removedLeft != nullptr && right != nullptr && removedOut[1] != nullptr)
                             ? removedOut[1] + startSample : nullptr;

    // Pieces end at frame boundaries, so that what a frame changes applies from the
    // same stream sample however the call was cut. That also keeps each piece
    // within the scratch size, however long the call.
    for (int offset = 0; offset < numSamples;)
    {
        const auto n = std::min (numSamples - offset, samplesToNextFrame());
        processPiece (left + offset,
                      right != nullptr ? right + offset : nullptr,
                      removedLeft != nullptr ? removedLeft + offset : nullptr,
                      removedRight != nullptr ? removedRight + offset : nullptr,
                      offset, n);
        offset += n;
    }
}

void WendrelEngine::processPiece (float* left, float* right, float* removedLeft, float* removedRight,
                                  int offset, int numSamples) noexcept
{
    sanitise (left, numSamples);

    if (right != nullptr)
        sanitise (right, numSamples);

    // stereoMode 1 processes the mid and 2 the side. With mono input, side mode gives the detector
    // silence and the single channel is processed as is.
    const auto sides = stereoMode == 2;
    const auto midOrSide = (stereoMode == 1 || sides) && right != nullptr;
    auto* detectorSignal = detectorInput.data();

    for (int i = 0; i < numSamples; ++i)
    {
        // The detector hears (L+R)/2, except in side mode, where it hears (L-R)/2.
        if (right != nullptr)
            detectorSignal[i] = (sides ? left[i] - right[i] : left[i] + right[i]) * 0.5f;
        else
            detectorSignal[i] = sides ? 0.0f : left[i];
    }

    detector.process (detectorSignal, numSamples);

    const auto& f = detector.lastFrame;
    // For example, band -20 dB, voice envelope -30 dB and margin 4 dB give 6 dB. If the detector's
    // own reduction is 4 dB, the smaller value, 4 dB, is commanded.
    commandedReductionDb = std::min (std::max (f.bandDb - f.voiceEnvelopeDb - settings.reductionMarginDb, 0.0f),
                                     f.reductionDb);

    // The mask and the Live ride move once per detector frame. A piece ends at the
    // latest where the frame completes; the channels' spectral frames complete there
    // too and read the mask then, so in Precise it moves before they run.
    const auto frameCount = detector.getFrameCount();
    const auto framesRun = frameCount - framesSeen;
    framesSeen = frameCount;

    if (! live)
        for (std::int64_t frame = 0; frame < framesRun; ++frame)
            updateMasks();

    feed.update (detector.tracker, detector.power.data(), smoothedMask, commandedReductionDb, binHz,
                 ! live, isUnlinked());

    if (midOrSide)
    {
        auto* processed = processedPart.data();
        auto* other = otherPart.data();

        for (int i = 0; i < numSamples; ++i)
        {
            const auto mid = (left[i] + right[i]) * 0.5f;
            const auto side = (left[i] - right[i]) * 0.5f;
            // processed is the half that gets reduced; other is the half left alone.
            processed[i] = sides ? side : mid;
            other[i] = sides ? mid : side;
        }

        const auto wantRemoved = removedLeft != nullptr;
        // Only channel 0's frames and filters carry the mid or side signal; channel 1's stay
        // unused in these modes.
        processChannel (processed, numSamples, 0, wantRemoved ? removedPart.data() : nullptr);

        if (wantRemoved)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                removedLeft[i] = removedPart[(size_t) i];

                if (removedRight != nullptr)
                    removedRight[i] = sides ? -removedPart[(size_t) i] : removedPart[(size_t) i];
            }
        }

        for (int i = 0; i < numSamples; ++i)
        {
            auto untouched = other[i];

            // In Precise the untouched part waits as long as the spectral path takes.
            if (! live)
            {
                // Reading the slot before writing it delays the untouched half by exactly
                // latencySamples. In Live the filters add no block delay, so that half passes
                // straight through.
                untouched = otherDelay[(size_t) otherDelayIndex];
                otherDelay[(size_t) otherDelayIndex] = other[i];
                otherDelayIndex = (otherDelayIndex + 1) % latencySamples;
            }

            const auto mid = sides ? untouched : processed[i];
            const auto side = sides ? processed[i] : untouched;
            // This undoes the halving above and rebuilds left and right.
            left[i] = mid + side;
            right[i] = mid - side;
        }
    }
    else
    {
        processChannel (left, numSamples, 0, removedLeft);

        if (right != nullptr)
            processChannel (right, numSamples, 1, removedRight);
    }

    // The piece's samples all lie before the boundary of the frame that completed
    // with it: the Live ride moves for the samples after it.
    if (framesRun > 0)
    {
        // Once the ride has stepped, liveFiltersDue makes the next processChannel recompute the
        // coefficients once from the new value.
        if (live)
            for (std::int64_t frame = 0; frame < framesRun; ++frame)
                stepLiveReduction();

        liveFiltersDue = true;
    }

    if (crossfadeState != 0)
        runCrossfade (left, right, removedLeft, removedRight, offset, numSamples);
    else if (pieceFaded)
        std::fill (pathGain + std::min (offset, maxChunk), pathGain + std::min (offset + numSamples, maxChunk), 1.0f);
}

//==============================================================================
void WendrelEngine::updateMasks() noexcept
{
    const auto r = commandedReductionDb;

    // No command gives a gain of exactly 1 in every bin of every shape.
    if (! (r > 0.0f))
        std::fill (std::begin (targetMask), std::end (targetMask), 1.0f);
    else if (settings.style == 0)
        buildSmoothMask (targetMask, binRange, r);
    else if (settings.style == 1)
        buildSplitMask (targetMask, binRange, r);
    else
        buildSurgicalMask (targetMask, binRange, detector.power.data(), r);

    const auto attack = maskAttackCoeff;
    const auto release = maskReleaseCoeff;

    for (int k = 0; k < numBins; ++k)
    {
        // The attack time applies when the cut deepens (the gain falls) and the release time when
        // it eases. For example, c = 0.9, a current value of 1 and a target of 0.5 give 0.95.
        const auto c = smoothedMask[k] > targetMask[k] ? attack : release;
        smoothedMask[k] = (1.0f - c) * targetMask[k] + c * smoothedMask[k];
    }
}

void WendrelEngine::stepLiveReduction() noexcept
{
    // The same smoothing in dB: the attack time applies while the command rises.
    const auto c = commandedReductionDb > smoothedReductionDb ? maskAttackCoeff : maskReleaseCoeff;
    smoothedReductionDb = (1.0f - c) * commandedReductionDb + c * smoothedReductionDb;
}

bool WendrelEngine::isUnlinked() const noexcept
{
    // Per-channel depth applies only with a link below 99.5 %, a style other than Smooth, and
    // plain left/right stereo.
    return settings.channelLink < linkedAbovePercent && settings.style != 0 && stereoMode == 0;
}

void WendrelEngine::updateLiveFilters() noexcept
{
    // Cut-offs stay below Nyquist so that low sample rates keep the filters stable.
    const auto nyquistLimit = sampleRate * 0.49;

    if (liveStyle == 0)
    {
        // The floor keeps the shelf gain above zero even when a very large reduction underflows
        // the linear value.
        const auto gainFactor = std::max (gain (-smoothedReductionDb), 1.0e-15f);
        const auto cutoff = std::min ((double) settings.bandLo, nyquistLimit);
        const auto coefficients = juce::IIRCoefficients::makeHighShelf (sampleRate, cutoff, 0.707, gainFactor);

        for (auto& shelf : shelves)
            shelf.setCoefficients (coefficients);
    }
    else
    {
        const auto lowCut = std::min (settings.bandLo, (float) nyquistLimit);
        const auto highCut = std::min (settings.bandHi, (float) nyquistLimit);
        const float cutoffs[numBandSplitFilters] { lowCut, lowCut, highCut, highCut, highCut };

        for (int f = 0; f < numBandSplitFilters; ++f)
            for (auto& filter : bandSplit[f])
                if (filter.getCutoffFrequency() != cutoffs[f])
                    filter.setCutoffFrequency (cutoffs[f]);

        liveBandGain = gain (-smoothedReductionDb);
    }
}

//==============================================================================
void WendrelEngine::processChannel (float* x, int numSamples, int channel, float* removed) noexcept
{
    // The first channel after a frame recomputes the coefficients; the second finds the flag
    // cleared and reuses them.
    if (live && liveFiltersDue)
    {
        updateLiveFilters();
        liveFiltersDue = false;
    }

    if (live && liveStyle != 0)
    {
        processBandSplit (x, numSamples, channel, removed);
        return;
    }

    if (live)
        shelves[channel].processSamples (x, numSamples);
    else
        frames[channel].process (x, x, numSamples);

    // Only the band-split path writes a removed signal; the shelf and spectral paths report
    // silence.
    if (removed != nullptr)
        std::fill (removed, removed + numSamples, 0.0f);
}

void WendrelEngine::processBandSplit (float* x, int numSamples, int channel, float* removed) noexcept
{
    auto& lowLp = bandSplit[lowLowpass][channel];
    auto& lowHp = bandSplit[lowHighpass][channel];
    auto& bandLp = bandSplit[bandLowpass][channel];
    auto& bandHp = bandSplit[bandHighpass][channel];
    auto& lowAp = bandSplit[lowAllpass][channel];
    const auto g = liveBandGain;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto in = x[i];
        const auto low = lowAp.processSample (0, lowLp.processSample (0, in));
        const auto upper = lowHp.processSample (0, in);
        const auto band = bandLp.processSample (0, upper);
        const auto high = bandHp.processSample (0, upper);
        // The low branch is lowpassed at the low cut and then allpassed at the high cut; the upper
        // branch splits at the high cut into band and high. With g = 1 the three branches sum to
        // an allpass of the input.
        x[i] = g * band + low + high;

        if (removed != nullptr)
            removed[i] = band + low + high - in;
    }
}

void WendrelEngine::applyChannelGain (float* spectrum, int channel) noexcept
{
    juce::ignoreUnused (channel);
    auto exponent = 1.0f;
    const auto command = commandedReductionDb;

    // The exponent scales every bin's cut in dB, because raising a linear gain to a power
    // multiplies its dB value. For example, with a 6 dB command, this channel's band 3 dB above
    // the detector's and a 50 % link: want = 0.5 * 3 + 6 = 7.5, and the exponent is 1.25 if range
    // allows it.
    if (command > 0.1f && isUnlinked())
    {
        auto p = 0.0f;

        for (int k = binRange.loBin; k <= binRange.hiBin; ++k)
            p += spectrum[2 * k] * spectrum[2 * k] + spectrum[2 * k + 1] * spectrum[2 * k + 1];

        const auto diff = std::clamp (toDb (std::sqrt (std::max (p, 1.0e-24f))) - detector.lastFrame.bandDb,
                                      -12.0f, 12.0f);
        const auto want = (1.0f - 0.01f * settings.channelLink) * diff + command;
        exponent = std::max (std::min (want, settings.range), 0.0f) / command;
    }

    if (exponent != 1.0f)
    {
        for (int k = 0; k < numBins; ++k)
        {
            auto m = smoothedMask[k];

            // Bins with practically no cut skip the pow call.
            if (m < 0.9999f)
                m = std::pow (m, exponent);

            spectrum[2 * k] *= m;
            spectrum[2 * k + 1] *= m;
        }
    }
    else
    {
        for (int k = 0; k < numBins; ++k)
        {
            spectrum[2 * k] *= smoothedMask[k];
            spectrum[2 * k + 1] *= smoothedMask[k];
        }
    }
}

//==============================================================================
void WendrelEngine::runCrossfade (float* left, float* right, float* removedLeft, float* removedRight,
                                  int offset, int numSamples) noexcept
{
    // Each direction takes 5 ms; at 48 kHz the step is 1/240.
    const auto step = (float) (1.0 / (sampleRate * 0.005));
    auto switchedHere = false;
    // A fade only starts with setSettings, before a call: it covers the call from its first piece.
    pieceFaded = true;

    for (int i = 0; i < numSamples; ++i)
    {
        if (switchedHere)
        {
            // The rest of this piece is the old path's output: it stays silent.
        }
        else if (crossfadeState == 1)
        {
            crossfadeGain -= step;

            if (crossfadeGain <= 0.0f)
            {
                live = pendingLive;
                liveStyle = pendingLiveStyle;
                stereoMode = pendingStereoMode;
                crossfadeGain = 0.0f;
                // The new path starts from zeroed filters, frames and delay rather than another
                // path's leftovers.
                clearPathState();
                crossfadeState = 2;
                // A restarted spectral path gives silence for its latency; the fade-in
                // waits for its first real sample instead of rising over nothing.
                fadeInHold = live ? 0 : latencySamples;
                // This records the call offset where the path changed.
                pieceSwitchAt = offset + i;
                switchedHere = true;
            }
        }
        else if (crossfadeState == 2)
        {
            if (fadeInHold > 0)
            {
                --fadeInHold;
            }
            else
            {
                crossfadeGain += step;

                if (crossfadeGain >= 1.0f)
                {
                    crossfadeGain = 1.0f;
                    crossfadeState = 0;
                }
            }
        }

        // After the switch in this piece, every remaining sample is forced to 0.
        const auto g = switchedHere ? 0.0f : ss (crossfadeGain);
        // pathGain holds maxChunk entries; later samples of a long call go unrecorded.
        if (offset + i < maxChunk)
            pathGain[offset + i] = g;
        left[i] *= g;

        if (right != nullptr)
            right[i] *= g;

        if (removedLeft != nullptr)
            removedLeft[i] *= g;

        if (removedRight != nullptr)
            removedRight[i] *= g;
    }
}

void WendrelEngine::clearPathState() noexcept
{
    for (auto& processor : frames)
        processor.reset();

    for (auto& shelf : shelves)
        shelf.reset();

    for (auto& row : bandSplit)
        for (auto& filter : row)
            filter.reset();

    // The untouched mid or side restarts with the spectral path, so a return to
    // Precise never replays what was waiting in the delay before the last switch.
    std::fill (otherDelay.begin(), otherDelay.end(), 0.0f);
    otherDelayIndex = 0;

    // This makes the next Live piece compute its coefficients before it filters anything.
    liveFiltersDue = true;
}
} // namespace wendrel::engine
