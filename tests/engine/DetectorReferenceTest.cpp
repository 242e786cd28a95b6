/*
 * Checks DetectorChain's 48 kHz trace against ReferenceDetector, an independent double-precision
 * restatement of the per-frame analysis. ReferenceDetector precomputes a square-root Hann window,
 * DFT tables and the K-weighting curve. run then takes one 192-sample frame per 48-sample hop,
 * turns it into 129 bin powers and passes them to analyse. analyse updates the smoothers held in
 * its fields in a fixed order and returns one FrameRecord. The parameterised test runs both over
 * two seconds of synthetic speech for four settings rows and compares every field of every frame
 * within per-field tolerances.
 */
#include "engine/DetectorChain.h"

#include "SyntheticSpeech.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

using wendrel::engine::DetectorChain;
using wendrel::engine::DetectorSettings;
using wendrel::engine::FrameRecord;

namespace
{
constexpr double pi = 3.141592653589793238462643383279502884;

// Amplitude to dB, with -120 dB as the floor for zero, negative and tiny amplitudes.
double toDb (double a) { return a <= 0.0 ? -120.0 : std::max (20.0 * std::log10 (a), -120.0); }
// Inverse of toDb, except that anything at or below -100 dB maps to exactly 0, so a -120 dB floor
// adds nothing to the amplitude smoothers.
double gain (double d) { return d > -100.0 ? std::pow (10.0, 0.05 * d) : 0.0; }
// Clamped smoothstep: 0 below 0, 1 above 1, and 3y² - 2y³ in between. Every soft gate in analyse
// uses it.
double ss (double x) { const double y = std::clamp (x, 0.0, 1.0); return y * y * (3.0 - 2.0 * y); }

// The frame analysis written out in double precision for 48 kHz, with a direct DFT
// of each frame and the K-weighting taken from the published BS.1770 coefficients.
class ReferenceDetector
{
public:
    explicit ReferenceDetector (const DetectorSettings& s) : settings (s)
    {
        for (int i = 0; i < 192; ++i)
            window[(size_t) i] = std::sqrt (std::max (0.5 - 0.5 * std::cos (2.0 * pi * i / 192.0), 0.0));

        for (int k = 0; k <= 128; ++k)
        {
            for (int i = 0; i < 192; ++i)
            {
                // The angles are those of a 256-point DFT, but only 192 taps are kept. This equals
                // transforming the frame zero-padded to 256, giving bins 0 to 128 at 187.5 Hz.
                cosTable[(size_t) k][(size_t) i] = std::cos (2.0 * pi * k * i / 256.0);
                sinTable[(size_t) k][(size_t) i] = std::sin (2.0 * pi * k * i / 256.0);
            }

            // Bin 0 is taken at 1 Hz, as in the chain test, because the high-pass is zero at DC.
            const auto z1 = std::polar (1.0, -2.0 * pi * std::max (k * 187.5, 1.0) / 48000.0);
            const auto z2 = z1 * z1;
            const auto shelf = (1.53512485958697 - 2.69169618940638 * z1 + 1.19839281085285 * z2)
                               / (1.0 - 1.69065929318241 * z1 + 0.73248077421585 * z2);
            const auto highPass = (1.0 - 2.0 * z1 + z2) / (1.0 - 1.99004745483398 * z1 + 0.99007225036621 * z2);
            kWeight[(size_t) k] = std::norm (shelf * highPass);
        }
    }

    std::vector<FrameRecord> run (const std::vector<float>& in)
    {
        std::vector<FrameRecord> out;
        // Processes only whole hops: 96000 samples give 2000 frames.
        for (size_t f = 0; 48 * (f + 1) <= in.size(); ++f)
        {
            std::array<double, 192> frame {};
            for (int i = 0; i < 192; ++i)
            {
                // Frame f ends on the last sample of hop f and reaches 144 samples back. For f = 0
                // it covers samples -144..47, and indices before the signal read as zero.
                const long idx = (long) (48 * f) - 144 + i;
                frame[(size_t) i] = idx >= 0 ? (double) in[(size_t) idx] * window[(size_t) i] : 0.0;
            }

            std::array<double, 129> power {};
            for (size_t k = 0; k <= 128; ++k)
            {
                double re = 0.0, im = 0.0;
                for (size_t i = 0; i < 192; ++i)
                {
                    re += frame[i] * cosTable[k][i];
                    // The minus sign follows the e^{-j} DFT convention; the power is the same
                    // either way.
                    im -= frame[i] * sinTable[k][i];
                }
                power[k] = re * re + im * im;
            }
            // Frame f is stamped f ms, since 48 samples are 1 ms at 48 kHz.
            out.push_back (analyse (power, (double) f * 0.001));
        }
        return out;
    }

private:
    // One-pole coefficient for a time constant at a 1 ms frame rate. For example, tau 35 ms gives
    // exp(-1/35) ≈ 0.972.
    static double coeff (double tau) { return std::exp (-0.001 / tau); }

    FrameRecord analyse (const std::array<double, 129>& p, double t)
    {
        // Inclusive bin sums. Band 24..53 and voice 1..15 match the 48 kHz layout in the chain
        // test.
        auto sum = [&p] (int from, int to) { double s = 0.0; for (int k = from; k <= to; ++k) s += p[(size_t) k]; return s; };
        const double bandRawDb = toDb (std::sqrt (sum (24, 53)));
        const double voiceRawDb = toDb (std::sqrt (sum (1, 15)));

        double num = 0.0, den = 0.0, logSum = 0.0, arith = 0.0;
        int n = 0;
        // The centroid weighs bins 11 to 128 by their frequency. Flatness, the geometric over the
        // arithmetic mean, uses band bins only, and 1e-20 keeps the log away from zero power.
        for (int k = 11; k <= 128; ++k)
        {
            num += k * p[(size_t) k] * 187.5;
            den += p[(size_t) k];
            if (k >= 24 && k <= 53)
            {
                logSum += std::log (p[(size_t) k] + 1e-20);
                arith += p[(size_t) k];
                ++n;
            }
        }
        // In silence, centroid and flatness become 0 instead of dividing by zero.
        const double centroidNow = den > 1e-12 ? num / den : 0.0;
        const double flatNow = arith / n > 1e-20 ? std::exp (logSum / n) / (arith / n) : 0.0;

        // Jump is the raw band level minus its value four frames earlier, taken from a ring that
        // starts at -120 dB.
        const double jump = bandRawDb - history[(size_t) historyIndex];
        history[(size_t) historyIndex] = bandRawDb;
        historyIndex = (historyIndex + 1) % 4;

        const double a = gain (bandRawDb);
        // Band amplitude rises with 3 ms and falls with 5 ms. The smoothing works on linear
        // amplitude, and the result is converted to dB afterwards.
        const double c = a > bandAmp ? coeff (0.003) : coeff (0.005);
        bandAmp = (1 - c) * a + c * bandAmp;
        const double s = coeff (0.0035);
        voiceAmp = (1 - s) * gain (voiceRawDb) + s * voiceAmp;
        centroid = (1 - s) * centroidNow + s * centroid;
        flatness = (1 - s) * flatNow + s * flatness;
        const double bandDb = toDb (bandAmp), voiceDb = toDb (voiceAmp);
        const double e = coeff (0.4);
        // The voice envelope jumps up at once and falls with 400 ms, working in dB.
        voiceEnv = voiceDb > voiceEnv ? voiceDb : (1 - e) * voiceDb + e * voiceEnv;

        // The K-weighted power sum skips bin 0.
        double kSum = 0.0;
        for (int k = 1; k <= 128; ++k)
            kSum += p[(size_t) k] * kWeight[(size_t) k];
        // Loudness uses 250 ms and tilt uses 800 ms. Starting at 1e-12 power puts both at the -120
        // dB floor, since sqrt(1e-12) = 1e-6.
        const double L = coeff (0.25), T = coeff (0.8);
        loudness = (1 - L) * kSum + L * loudness;
        tiltLow = (1 - T) * sum (1, 8) + T * tiltLow;
        tiltHigh = (1 - T) * sum (16, 48) + T * tiltHigh;
        const double loudnessDb = toDb (std::sqrt (loudness));
        // Tilt is the low side (bins 1..8) minus the high side (bins 16..48), so it is positive
        // when the low side carries more power.
        const double tiltDb = toDb (std::sqrt (tiltLow)) - toDb (std::sqrt (tiltHigh));

        double threshold = settings.absoluteThreshold
                               ? settings.absThreshold
                               : loudnessDb - 20.0 + settings.refCalDb - 0.9 * std::clamp (tiltDb - 6.0, -14.0, 14.0);
        threshold += settings.thresholdOffset;
        const double over = bandDb - threshold;

        // Sensitivity is clamped to 0..100 before it sets the exponent.
        const double exponent = 1.7 - 1.1 * std::clamp ((double) settings.sensitivity, 0.0, 100.0) / 100.0;
        const double likelihood = std::pow (ss ((centroid - 3000.0) / 1800.0) * ss ((bandDb - voiceDb + 8.0) / 10.0)
                                                * ss ((flatness - 0.1) / 0.18),
                                            exponent)
                                  * ss ((bandDb - loudnessDb + 55.0) / 10.0);
        const double cc = coeff (0.03);
        // Peak hold: rises at once and releases with 30 ms.
        confidence = likelihood > confidence ? likelihood : (1 - cc) * likelihood + cc * confidence;

        const double amount = settings.amount;
        // (100 - amount) * 0.06 dB is taken off the excess over the voice envelope. Amount 15
        // takes off 5.1 dB, while amount 140 adds 2.4 dB. The result is held between 0 and range.
        const double wanted = std::clamp (bandDb - voiceEnv - ((100.0 - amount) * 0.06 + settings.targetOffsetDb), 0.0, (double) settings.range);
        // min(amount * 0.04, 1) scales by 0.6 at amount 15 and by 1 from amount 25 up. ss(over /
        // 6) goes from 0 at the threshold to 1 at six dB above it.
        const double raw = wanted * confidence * ss (over / 6.0) * std::min (amount * 0.04, 1.0);
        const double r = coeff (0.035);
        // Reduction follows rises at once and releases with 35 ms.
        reduction = raw > reduction ? raw : (1 - r) * raw + r * reduction;

        // Aggregate initialisation fills members in declaration order, so this list must follow
        // FrameRecord's member order, with the time first.
        return FrameRecord { t, (float) bandDb, (float) voiceDb, (float) centroid, (float) flatness, (float) voiceEnv,
                             (float) jump, (float) bandRawDb, (float) confidence, (float) likelihood, (float) loudnessDb,
                             (float) tiltDb, (float) threshold, (float) over, (float) reduction };
    }

    DetectorSettings settings;
    std::array<double, 192> window {};
    std::array<std::array<double, 192>, 129> cosTable {}, sinTable {};
    std::array<double, 129> kWeight {};
    // The jump history starts at the -120 dB floor, so the first frames' jumps are measured from
    // it.
    std::array<double, 4> history { -120.0, -120.0, -120.0, -120.0 };
    int historyIndex = 0;
    double bandAmp = 0, voiceAmp = 0, centroid = 0, flatness = 0, voiceEnv = -120.0;
    double loudness = 1e-12, tiltLow = 1e-12, tiltHigh = 1e-12, confidence = 0, reduction = 0;
};

struct SettingsRow
{
    const char* name;
    DetectorSettings settings;
};

// Builds settings from the defaults and then applies change. The captureless lambdas in the table
// convert to this function pointer.
DetectorSettings with (void (*change) (DetectorSettings&))
{
    DetectorSettings s;
    change (s);
    return s;
}

// Each row's name becomes its test case name.
const SettingsRow settingsRows[] = {
    { "defaults", DetectorSettings {} },
    { "absolute", with ([] (DetectorSettings& s) { s.absoluteThreshold = true; s.absThreshold = -42.0f; s.thresholdOffset = 2.0f; }) },
    { "strongAndSensitive", with ([] (DetectorSettings& s) { s.amount = 140.0f; s.range = 12.0f; s.sensitivity = 85.0f; s.refCalDb = 3.0f; }) },
    { "gentle", with ([] (DetectorSettings& s) { s.amount = 15.0f; s.sensitivity = 10.0f; s.thresholdOffset = -6.0f; }) },
};

class DetectorReference : public ::testing::TestWithParam<SettingsRow> {};

// Every field of every frame agrees with the double-precision reference to
// single-precision accuracy.
TEST_P (DetectorReference, TraceMatchesTheDoublePrecisionReference)
{
    const auto& speech = wendrel::test::makeSyntheticSpeech (48000.0, 21, wendrel::test::Floor::white);
    // The first 96000 samples are 2 s, or 2000 frames.
    const std::vector<float> signal (speech.samples.begin(), speech.samples.begin() + 96000);

    DetectorChain chain;
    // Settings are applied before prepare; the chain test shows that prepare keeps them.
    chain.settings = GetParam().settings;
    chain.prepare (48000.0, true);
    chain.resetState();
    // The whole signal goes in as one block; the chain test shows that block size does not change
    // the trace.
    chain.process (signal.data(), (int) signal.size());

    ReferenceDetector reference (GetParam().settings);
    const auto expected = reference.run (signal);
    ASSERT_EQ (chain.trace.size(), expected.size());

    struct Field { const char* name; float FrameRecord::*member; float tolerance; };
    // dB fields must agree within 0.002 dB, unitless fields within 2e-5, and the centroid within
    // 0.05 Hz.
    const Field fields[] = {
        { "bandDb", &FrameRecord::bandDb, 2e-3f },         { "voiceDb", &FrameRecord::voiceDb, 2e-3f },
        { "centroidHz", &FrameRecord::centroidHz, 0.05f }, { "flatness", &FrameRecord::flatness, 2e-5f },
        { "voiceEnvelopeDb", &FrameRecord::voiceEnvelopeDb, 2e-3f }, { "jumpDb", &FrameRecord::jumpDb, 2e-3f },
        { "bandRawDb", &FrameRecord::bandRawDb, 2e-3f },   { "confidence", &FrameRecord::confidence, 2e-5f },
        { "likelihood", &FrameRecord::likelihood, 2e-5f }, { "loudnessDb", &FrameRecord::loudnessDb, 2e-3f },
        { "tiltDb", &FrameRecord::tiltDb, 2e-3f },         { "thresholdDb", &FrameRecord::thresholdDb, 2e-3f },
        { "overThresholdDb", &FrameRecord::overThresholdDb, 2e-3f }, { "reductionDb", &FrameRecord::reductionDb, 2e-4f },
    };

    float peakReduction = 0.0f, peakLikelihood = 0.0f;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& got = chain.trace[i];
        const auto& want = expected[i];
        ASSERT_DOUBLE_EQ (got.timeSeconds, want.timeSeconds);
        for (const auto& f : fields)
            ASSERT_NEAR (got.*(f.member), want.*(f.member), f.tolerance) << f.name << " at frame " << i;
        peakReduction = std::max (peakReduction, want.reductionDb);
        peakLikelihood = std::max (peakLikelihood, want.likelihood);
    }

    // The material exercises the interesting ranges.
    EXPECT_GT (peakLikelihood, 0.9f);
    // Only rows with an amount of at least 100 must reach more than 2 dB of reduction.
    if (GetParam().settings.amount >= 100.0f)
    {
        EXPECT_GT (peakReduction, 2.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (Settings, DetectorReference, ::testing::ValuesIn (settingsRows),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });
} // namespace
