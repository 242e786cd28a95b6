/*
 * Turns mono input into per-frame sibilance measures and a wanted gain reduction. process cleans
 * the samples and feeds them in chunks to a frame analyser, whose callback analyseFrame receives
 * each spectrum. analyseFrame derives band, voice, centroid, flatness, K-weighted loudness and
 * tilt from the bin powers, smooths them, and combines them into a likelihood, a confidence and a
 * reduction. The results go to the tracker and into lastFrame, and into trace when capture is on.
 * prepare must run first, since it sets the rate, bin ranges, coefficients, K-weighting table and
 * frame callback; resetState clears the running values only.
 */
#include "engine/DetectorChain.h"

#include "engine/EngineMath.h"

#include <algorithm>
#include <cmath>

namespace wendrel::engine
{
namespace
{
    constexpr double defaultSampleRate = 48000.0;
    constexpr float silentPower = 1.0e-12f;

    // |N(w)|^2 / |D(w)|^2 of a biquad with denominator (1, a1, a2).
    double biquadPower (double b0, double b1, double b2, double a1, double a2, double w) noexcept
    {
        // The imaginary parts leave out the minus sign of e^{-jw}, which does not change the
        // squared magnitude. The floor of 1e-30 keeps the division finite at a zero of the
        // denominator.
        const auto c1 = std::cos (w), c2 = std::cos (2.0 * w);
        const auto s1 = std::sin (w), s2 = std::sin (2.0 * w);
        const auto nRe = b0 + b1 * c1 + b2 * c2, nIm = b1 * s1 + b2 * s2;
        const auto dRe = 1.0 + a1 * c1 + a2 * c2, dIm = a1 * s1 + a2 * s2;
        return (nRe * nRe + nIm * nIm) / std::max (dRe * dRe + dIm * dIm, 1.0e-30);
    }

    // Inclusive bin range clipped to the 129 usable bins.
    int firstBin (int k) noexcept { return std::max (k, 0); }
    int lastBin (int k) noexcept { return std::min (k, DetectorChain::numBins - 1); }

    float sanitise (float x) noexcept
    {
        if (! std::isfinite (x))
            return 0.0f;

        // A NaN or infinite sample becomes 0 and the rest are clamped, so one bad sample cannot
        // get stuck in the smoothers.
        return std::clamp (x, -DetectorChain::maxInputMagnitude, DetectorChain::maxInputMagnitude);
    }
} // namespace

void BandBins::setFromHz (float lo, float hi) noexcept
{
    // At 48 kHz binHz is 187.5, so 4500 Hz is bin 24 and 10000 Hz lies between bins 53 and 54.
    // hiBin is kept at least one above loBin, so the band never holds fewer than two bins.
    loBin = std::clamp (nearest (lo / binHz), 1, 127);
    hiBin = std::clamp (nearest (hi / binHz), loBin + 1, 128);
}

DetectorChain::DetectorChain() = default;

void DetectorChain::prepare (double newSampleRate, bool shouldCaptureTrace)
{
    // Hosts always pass a positive rate; anything else would divide by zero below.
    if (! (std::isfinite (newSampleRate) && newSampleRate > 0.0))
        newSampleRate = defaultSampleRate;

    captureTrace = shouldCaptureTrace;
    sampleRate = newSampleRate;
    // Seconds per hop. Frame times are frameCount times this value, not the wall clock.
    framePeriod = static_cast<double> (hopSamples) / sampleRate;

    // These coefficients depend on the sample rate, so a new rate needs a new prepare.
    confidenceCoeff = smoothingCoeff (0.03, sampleRate);
    voiceEnvelopeCoeff = smoothingCoeff (0.4, sampleRate);
    reductionCoeff = smoothingCoeff (0.035, sampleRate);
    bandAttackCoeff = smoothingCoeff (0.003, sampleRate);
    bandReleaseCoeff = smoothingCoeff (0.005, sampleRate);
    smoothCoeff = smoothingCoeff (0.0035, sampleRate);
    loudnessCoeff = smoothingCoeff (0.25, sampleRate);
    tiltCoeff = smoothingCoeff (0.8, sampleRate);

    // 0.00390625 is 1/256, so binHz is the rate divided by 256, which gives 187.5 Hz at 48 kHz for
    // bins 0 to 128.
    band.binHz = static_cast<float> (sampleRate * 0.00390625);
    const auto binHz = band.binHz;
    voiceLoBin = std::max (1, nearest (150.0f / binHz));
    voiceHiBin = nearest (2800.0f / binHz);
    centroidFromBin = nearest (2000.0f / binHz);
    band.setFromHz (4500.0f, 10000.0f);

    buildKWeighting();
    tiltLowFromBin = std::max (1, nearest (150.0f / binHz));
    tiltLowToBin = nearest (1500.0f / binHz);
    tiltHighFromBin = nearest (3000.0f / binHz);
    // Capped at bin 128, the last one.
    tiltHighToBin = std::min (nearest (9000.0f / binHz), 128);

    // The powers start slightly above zero so their square roots never go into a dB conversion as
    // zero.
    loudnessPower = tiltLowPower = tiltHighPower = silentPower;

    tracker.prepare (sampleRate);

    trace.clear();
    // Reserving here lets push_back in analyseFrame run without reallocating until traceReserve
    // frames are recorded.
    if (captureTrace && trace.capacity() < traceReserve)
        trace.reserve (traceReserve);

    confidence = 0.0f;
    frameCount = 0;
    lastFrame = FrameRecord {};

    // The callback captures this, so the chain must stay at the same address after prepare.
    frames.setFrameCallback ([this] (float* spectrum) { analyseFrame (spectrum); });
}

void DetectorChain::resetState() noexcept
{
    // The band, the coefficients, lastFrame and trace are kept; only the running state restarts.
    frames.reset();
    loudnessPower = tiltLowPower = tiltHighPower = silentPower;
    tracker.reset();
    confidence = 0.0f;
    voiceEnvelopeDb = floorDb;
    reduction = 0.0f;
    bandAmp = voiceAmp = centroid = flatness = 0.0f;
    bandHistory.fill (floorDb);
    historyIndex = 0;
    frameCount = 0;
}

void DetectorChain::buildKWeighting() noexcept
{
    // Both BS.1770 stages are redesigned for the current rate, and their squared magnitudes are
    // evaluated per bin. Loudness is therefore a weighted sum of bin powers rather than a
    // time-domain filter.
    const auto fs = sampleRate;

    // Stage 1: the high shelf of ITU-R BS.1770.
    const auto k1 = std::tan (5284.078578647624 / fs);
    const auto q1 = 0.7071752369554196;
    const auto vh = std::pow (10.0, 0.19999219269866736);
    const auto vb = std::pow (vh, 0.4996667741545416);
    const auto a01 = 1.0 + k1 / q1 + k1 * k1;
    const auto sb0 = (vh + vb * k1 / q1 + k1 * k1) / a01;
    const auto sb1 = 2.0 * (k1 * k1 - vh) / a01;
    const auto sb2 = (vh - vb * k1 / q1 + k1 * k1) / a01;
    const auto sa1 = 2.0 * (k1 * k1 - 1.0) / a01;
    const auto sa2 = (1.0 - k1 / q1 + k1 * k1) / a01;

    // Stage 2: the high-pass.
    const auto k2 = std::tan (119.8061151453059 / fs);
    const auto q2 = 0.5003270373238773;
    const auto a02 = 1.0 + k2 / q2 + k2 * k2;
    const auto ha1 = 2.0 * (k2 * k2 - 1.0) / a02;
    const auto ha2 = (1.0 - k2 / q2 + k2 * k2) / a02;

    const auto binHz = static_cast<double> (band.binHz);

    for (size_t k = 0; k < kWeight.size(); ++k)
    {
        // Bin 0 is evaluated at 1 Hz instead of DC; the loudness sum skips it anyway.
        const auto f = std::max (static_cast<double> (k) * binHz, 1.0);
        const auto w = 2.0 * juce::MathConstants<double>::pi * f / fs;
        kWeight[k] = static_cast<float> (biquadPower (sb0, sb1, sb2, sa1, sa2, w)
                                         * biquadPower (1.0, -2.0, 1.0, ha1, ha2, w));
    }
}

void DetectorChain::process (const float* samples, int numSamples) noexcept
{
    // Decaying smoothers would otherwise crawl through denormals in long silences.
    juce::ScopedNoDenormals noDenormals;

    for (int done = 0; done < numSamples;)
    {
        // Chunks are at most maxChunk samples because scratch holds no more.
        const auto n = std::min (numSamples - done, maxChunk);

        for (int i = 0; i < n; ++i)
            scratch[static_cast<size_t> (i)] = sanitise (samples[done + i]);

        // Only the analysis matters here: no resynthesis.
        frames.analyse (scratch.data(), n);
        done += n;
    }
}

void DetectorChain::analyseFrame (const float* spectrum) noexcept
{
    const auto t = static_cast<double> (frameCount) * framePeriod;
    const auto binHz = band.binHz;

    for (size_t k = 0; k < power.size(); ++k)
    {
        // The spectrum holds interleaved real and imaginary parts, one pair per bin.
        const auto re = spectrum[2 * k], im = spectrum[2 * k + 1];
        power[k] = re * re + im * im;
    }

    auto sumBins = [this] (int from, int to)
    {
        auto sum = 0.0f;
        for (int k = firstBin (from); k <= lastBin (to); ++k)
            sum += power[static_cast<size_t> (k)];
        return sum;
    };

    const auto bandPower = sumBins (band.loBin, band.hiBin);
    const auto voicePower = sumBins (voiceLoBin, voiceHiBin);

    // Centroid over everything from 2 kHz up; flatness over the band bins among them.
    auto num = 0.0f, den = 0.0f, arithSum = 0.0f;
    auto logSum = 0.0;
    auto count = 0;

    // The centroid is a power-weighted mean frequency. Flatness is the geometric over the
    // arithmetic mean of the band's powers: equal powers give 1, one dominant bin gives nearly 0.
    // The 1e-20 keeps log away from zero.
    for (int k = firstBin (centroidFromBin); k < numBins; ++k)
    {
        const auto p = power[static_cast<size_t> (k)];
        num += static_cast<float> (k) * p * binHz;
        den += p;

        if (k >= band.loBin && k <= band.hiBin)
        {
            logSum += std::log (static_cast<double> (p) + 1.0e-20);
            arithSum += p;
            ++count;
        }
    }

    const auto bandRawDb = toDb (std::sqrt (bandPower));
    const auto voiceRawDb = toDb (std::sqrt (voicePower));

    const auto centroidNow = den > 1.0e-12f ? num / den : 0.0f;
    // With no band bin above centroidFromBin, count is 0: m becomes 1, geo is 1 and arith is 0, so
    // flatnessNow is 0 instead of a division by zero.
    const auto m = static_cast<double> (std::max (count, 1));
    const auto geo = static_cast<float> (std::exp (logSum / m));
    const auto arith = static_cast<float> (static_cast<double> (arithSum) / m);
    const auto flatnessNow = arith > 1.0e-20f ? geo / arith : 0.0f;

    // Compares the new raw level with the one bandHistory.size() frames earlier; after resetState,
    // those earlier values are floorDb.
    const auto jumpDb = bandRawDb - bandHistory[static_cast<size_t> (historyIndex)];
    bandHistory[static_cast<size_t> (historyIndex)] = bandRawDb;
    historyIndex = (historyIndex + 1) % static_cast<int32_t> (bandHistory.size());

    const auto a = gain (bandRawDb);
    // The attack coefficient applies while the level rises, the release coefficient while it
    // falls.
    const auto c = a > bandAmp ? bandAttackCoeff : bandReleaseCoeff;
    bandAmp = (1.0f - c) * a + c * bandAmp;

    const auto s = smoothCoeff;
    voiceAmp = (1.0f - s) * gain (voiceRawDb) + s * voiceAmp;
    centroid = (1.0f - s) * centroidNow + s * centroid;
    flatness = (1.0f - s) * flatnessNow + s * flatness;

    const auto bandDb = toDb (bandAmp);
    const auto voiceDb = toDb (voiceAmp);

    // The voice envelope rises at once and falls smoothly, so it holds the recent voice peak.
    if (voiceDb > voiceEnvelopeDb)
        voiceEnvelopeDb = voiceDb;
    else
        voiceEnvelopeDb = (1.0f - voiceEnvelopeCoeff) * voiceDb + voiceEnvelopeCoeff * voiceEnvelopeDb;

    auto kSum = 0.0f, lowSum = 0.0f, highSum = 0.0f;

    for (int k = 1; k < numBins; ++k)
    {
        const auto p = power[static_cast<size_t> (k)];
        kSum += p * kWeight[static_cast<size_t> (k)];

        if (k >= tiltLowFromBin && k <= tiltLowToBin)
            lowSum += p;

        if (k >= tiltHighFromBin && k <= tiltHighToBin)
            highSum += p;
    }

    loudnessPower = (1.0f - loudnessCoeff) * kSum + loudnessCoeff * loudnessPower;
    tiltLowPower = (1.0f - tiltCoeff) * lowSum + tiltCoeff * tiltLowPower;
    tiltHighPower = (1.0f - tiltCoeff) * highSum + tiltCoeff * tiltHighPower;

    const auto loudnessDb = toDb (std::sqrt (loudnessPower));
    const auto tiltDb = toDb (std::sqrt (tiltLowPower)) - toDb (std::sqrt (tiltHighPower));

    // In relative mode the threshold is loudness minus 20 dB plus the calibration, lowered 0.9 dB
    // for each dB of tilt above 6, within ±14 dB. Example: loudness -30, refCalDb 0 and tilt 16
    // give -30 - 20 - 9 = -59 dB before the offset.
    auto thresholdDb = settings.absoluteThreshold
                           ? settings.absThreshold
                           : loudnessDb - 20.0f + settings.refCalDb - 0.9f * std::clamp (tiltDb - 6.0f, -14.0f, 14.0f);
    thresholdDb += settings.thresholdOffset;
    const auto overThresholdDb = bandDb - thresholdDb;

    const auto contrast = ss ((bandDb - voiceDb + 8.0f) / 10.0f);
    const auto position = ss ((centroid - 3000.0f) / 1800.0f);
    const auto noisiness = ss ((flatness - 0.1f) / 0.18f);
    // Sensitivity 0 to 100 maps the exponent from 1.7 down to 0.6; 50 gives 1.15.
    const auto exponent = 1.7f - 1.1f * std::clamp (settings.sensitivity, 0.0f, 100.0f) / 100.0f;
    const auto levelGate = ss ((bandDb - loudnessDb + 55.0f) / 10.0f);
    const auto likelihood = std::pow (position * contrast * noisiness, exponent) * levelGate;

    // Confidence jumps up to a higher likelihood at once and decays smoothly below it.
    if (likelihood > confidence)
        confidence = likelihood;
    else
        confidence = (1.0f - confidenceCoeff) * likelihood + confidenceCoeff * confidence;

    const auto amount = settings.amount;
    // The wanted cut is how far the band sits above the voice envelope, less a margin. Amount 100
    // leaves targetOffsetDb as the margin; amount 50 adds 3 dB. The cut is clamped to 0..range,
    // with a negative range treated as 0.
    const auto wanted = std::clamp (bandDb - voiceEnvelopeDb - ((100.0f - amount) * 0.06f + settings.targetOffsetDb),
                                    0.0f, std::max (settings.range, 0.0f));
    // The amount factor grows linearly and reaches 1 at amount 25; amount 10 scales the cut by
    // 0.4.
    const auto raw = wanted * confidence * ss (overThresholdDb / 6.0f) * std::min (amount * 0.04f, 1.0f);

    // Reduction also rises at once and releases smoothly.
    if (raw > reduction)
        reduction = raw;
    else
        reduction = (1.0f - reductionCoeff) * raw + reductionCoeff * reduction;

    // The tracker receives every frame, whatever the trace setting.
    tracker.processFrame ({ t, likelihood, confidence, reduction, jumpDb, bandRawDb, bandDb, centroid });

    lastFrame = FrameRecord { t, bandDb, voiceDb, centroid, flatness, voiceEnvelopeDb, jumpDb, bandRawDb,
                              confidence, likelihood, loudnessDb, tiltDb, thresholdDb, overThresholdDb, reduction };

    // Traces only when prepare was asked to capture.
    if (captureTrace)
        trace.push_back (lastFrame);

    ++frameCount;
}
} // namespace wendrel::engine
