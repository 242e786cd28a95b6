/*
 * Feeds speech-like material through a Runner and then calls the processor's learn(), which reads
 * what the processor captured since its last prepare and writes bandLo, bandHi, amount and
 * refCalDb. The tests cover the two-second capture requirement and the host-visible gesture
 * traffic. They also check agreement with DetectorChain and learnFromTrace run by hand over the
 * same capture, independence from the user's settings, refusals that change nothing, and NaN
 * input. applyLearnResult is also driven directly with out-of-range proposals to check snapping
 * and clamping.
 */
#include "AudioTestSupport.h"

#include "engine/DetectorChain.h"
#include "engine/LearnAnalysis.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace wendrel::test;

// Records the host-visible parameter traffic of a processor.
struct GestureRecorder : juce::AudioProcessorListener
{
    // One entry per listener callback, "begin", "set" or "end" followed by the parameter ID, in
    // arrival order, so a test can compare the whole sequence at once.
    std::vector<std::string> events;
    // Must be set before the recorder is added as a listener, because idOf reads the parameter
    // list through it.
    juce::AudioProcessor* processor = nullptr;

    // Maps a callback's parameter index to its ID by looking it up in getParameters() and reading
    // it as a RangedAudioParameter.
    std::string idOf (int index) const
    {
        return dynamic_cast<juce::RangedAudioParameter*> (processor->getParameters()[index])->paramID.toStdString();
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.push_back ("set " + idOf (index)); }
    // Only parameter values and gestures are recorded; other change notices are ignored.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ("begin " + idOf (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ("end " + idOf (index)); }
};

// Sends the same signal to both channels in 512-sample blocks; the output is dropped, since
// learn() works from what was captured.
void feed (Runner& r, const std::vector<float>& material)
{
    r.run ({ material, material }, 512);
}

TEST (LearnDriver, NeedsTwoSecondsSinceThePrepare)
{
    const double rate = 48000.0;
    const auto material = speechWithEsses (static_cast<int> (rate * 3), rate);
    Runner r;
    r.prepare (rate, 512);
    // Straight after prepare nothing has been captured, so learn() refuses.
    EXPECT_FALSE (r.processor.learn());

    feed (r, std::vector<float> (material.begin(), material.begin() + 91200)); // 1.9 s
    EXPECT_FALSE (r.processor.learn());
    // A refused learn leaves bandLo where it was, at 4500 Hz.
    EXPECT_FLOAT_EQ (getReal (r.processor, "bandLo"), 4500.0f);

    // These 4800 samples bring the total to 96000, exactly 2.0 s at 48 kHz.
    feed (r, std::vector<float> (material.begin() + 91200, material.begin() + 96000)); // 2.0 s
    EXPECT_TRUE (r.processor.learn());

    // A new prepare restarts the count.
    r.prepare (rate, 512);
    // The 2 s fed before this prepare no longer count.
    EXPECT_FALSE (r.processor.learn());
}

TEST (LearnDriver, SetsThreeParametersAsSeparateGesturesAndNothingElse)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        Runner r;
        r.prepare (rate, 512);
        feed (r, speechWithEsses (static_cast<int> (rate * 3), rate));

        GestureRecorder recorder;
        recorder.processor = &r.processor;
        // Attached only after feeding, so the recorded traffic is learn()'s alone.
        r.processor.addListener (&recorder);
        const auto before = allValues (r.processor);
        ASSERT_TRUE (r.processor.learn()) << rate;
        r.processor.removeListener (&recorder);

        const std::vector<std::string> expected { "begin bandLo", "set bandLo", "end bandLo",
                                                  "begin bandHi", "set bandHi", "end bandHi",
                                                  "begin amount", "set amount", "end amount" };
        // Three begin/set/end triples in a fixed parameter order; a set outside its gesture or an
        // extra parameter breaks the match.
        EXPECT_EQ (recorder.events, expected) << rate;

        const auto after = allValues (r.processor);
        for (const auto& [id, value] : before)
        {
            if (id != "bandLo" && id != "bandHi" && id != "amount")
            {
                EXPECT_EQ (after.at (id), value) << id;
            }
        }

        // The esses sit between 4 and 11 kHz: the band lands around them.
        const auto lo = after.at ("bandLo"), hi = after.at ("bandHi");
        EXPECT_GT (lo, 2000.0f) << rate;
        EXPECT_LT (lo, 7000.0f) << rate;
        EXPECT_GT (hi, 8000.0f) << rate;
        // The upper edge must be at least 1.4 times the lower, less 1 Hz: with bandLo at 5000 Hz,
        // bandHi must be at least 6999 Hz.
        EXPECT_GE (hi, 1.4f * lo - 1.0f) << rate;
        // Snapped to the parameters' steps: 1 Hz and 0.1 %.
        EXPECT_EQ (lo, std::round (lo));
        EXPECT_EQ (hi, std::round (hi));
        // With a 0.1 step, amount times ten lies within 1e-3 of a whole number, as 42.0 gives 420.
        EXPECT_NEAR (after.at ("amount") * 10.0f, std::round (after.at ("amount") * 10.0f), 1.0e-3f);
    }
}

// The driver's wiring, checked against the analysis run here over the same capture.
TEST (LearnDriver, AppliesWhatTheAnalysisOfTheCaptureProposes)
{
    const double rate = 48000.0;
    Runner r;
    r.prepare (rate, 512);
    feed (r, speechWithEsses (static_cast<int> (rate * 4), rate, 77));

    wendrel::engine::CaptureSnapshot s;
    // Copies the processor's captured input into s; after four seconds of feed the copy must
    // succeed.
    ASSERT_TRUE (r.processor.captureRing.snapshot (s));
    auto detector = std::make_unique<wendrel::engine::DetectorChain>();
    detector->prepare (rate, true);
    detector->settings = { 2000.0f, 14000.0f, false, 0.0f, -30.0f, 0.0f, 100.0f, 6.0f, -2.0f, 50.0f };
    detector->band.setFromHz (2000.0f, 14000.0f);
    for (size_t start = 0; start < s.samples.size(); start += 1024)
        detector->process (s.samples.data() + start, 1024);
    ASSERT_EQ (detector->trace.size(), 5461u);
    const auto proposal = wendrel::engine::learnFromTrace (detector->trace);
    ASSERT_TRUE (proposal.learned);

    ASSERT_TRUE (r.processor.learn());
    // The band edges are compared with the proposal rounded to whole hertz, and amount within half
    // its 0.1 step plus float slack; refCalDb is applied as proposed.
    EXPECT_FLOAT_EQ (getReal (r.processor, "bandLo"), std::round (proposal.bandLo));
    EXPECT_FLOAT_EQ (getReal (r.processor, "bandHi"), std::round (proposal.bandHi));
    EXPECT_NEAR (getReal (r.processor, "amount"), proposal.amount, 0.05f + 1.0e-4f);
    EXPECT_FLOAT_EQ (r.processor.refCalDb.load(), proposal.refCalDb);
}

TEST (LearnDriver, IgnoresTheUsersSettings)
{
    const double rate = 48000.0;
    const auto material = speechWithEsses (static_cast<int> (rate * 3), rate, 5);
    const auto learnWith = [&] (bool tweaked)
    {
        auto r = std::make_unique<Runner>();
        if (tweaked)
        {
            setReal (r->processor, "bandLo", 1200.0f);
            setReal (r->processor, "bandHi", 3000.0f);
            setReal (r->processor, "thresholdMode", 1.0f);
            setReal (r->processor, "absThreshold", -5.0f);
            setReal (r->processor, "sensitivity", 0.0f);
            r->processor.refCalDb = 7.0f;
        }
        r->prepare (rate, 512);
        feed (*r, material);
        EXPECT_TRUE (r->processor.learn());
        return std::tuple { getReal (r->processor, "bandLo"), getReal (r->processor, "bandHi"),
                            getReal (r->processor, "amount"), r->processor.refCalDb.load() };
    };
    // Both runs hear the same material, so equal tuples mean the learned band, amount and
    // calibration ignore every tweak.
    EXPECT_EQ (learnWith (false), learnWith (true));
}

TEST (LearnDriver, FailuresChangeNothing)
{
    const double rate = 48000.0;
    const auto check = [] (Runner& r)
    {
        // A calibration that learn() would not leave unchanged on success, so any write to it
        // shows.
        r.processor.refCalDb = 2.5f;
        const auto before = allValues (r.processor);
        GestureRecorder recorder;
        recorder.processor = &r.processor;
        r.processor.addListener (&recorder);
        EXPECT_FALSE (r.processor.learn());
        r.processor.removeListener (&recorder);
        EXPECT_TRUE (recorder.events.empty());
        EXPECT_EQ (allValues (r.processor), before);
        EXPECT_FLOAT_EQ (r.processor.refCalDb.load(), 2.5f);
    };

    // Plenty of audio, but no esses in it.
    Runner quiet;
    quiet.prepare (rate, 512);
    // Three seconds of a 220 Hz tone pass the two-second requirement but hold no esses, so learn()
    // must refuse.
    feed (quiet, sine (static_cast<int> (rate * 3), 220.0, rate, 0.3f));
    check (quiet);
}

// A NaN in the input is captured as the silence the processor reads it as, so
// LEARN proposes what it proposes for that silence.
TEST (LearnDriver, ANonFiniteInputSampleIsCapturedAsSilence)
{
    const double rate = 48000.0;
    auto material = speechWithEsses (static_cast<int> (rate * 3), rate);
    const auto learnFrom = [&] (float sample)
    {
        // material is shared by both calls; only sample 100000 (about 2.08 s in at 48 kHz) differs
        // between them.
        material[100000] = sample;
        Runner r;
        r.prepare (rate, 512, 1, 1);
        r.run ({ material }, 512);
        EXPECT_TRUE (r.processor.learn());
        return std::tuple { allValues (r.processor), r.processor.refCalDb.load() };
    };
    // Every parameter value and the calibration must match between the NaN run and the zero run.
    EXPECT_EQ (learnFrom (std::numeric_limits<float>::quiet_NaN()), learnFrom (0.0f));
}

// Each learned value is snapped to its parameter's step and held to its range,
// and the calibration to the range LEARN proposes.
TEST (LearnDriver, LearnedValuesAreSnappedAndClampedToTheirRanges)
{
    // Each case gives a proposal and the values expected after applying it: 1000/1400 Hz gives a
    // 2000 Hz top, 999 Hz rises to 1000, 25000 and 1e9 Hz fall to 20000, 17000 Hz falls to 16000,
    // amount ends between 0 and 150, and the calibration between -60 and 60 dB.
    struct Case { float bandLo, bandHi, amount, refCalDb; float wantLo, wantHi, wantAmount, wantCal; };
    for (const auto& c : { Case { 1000.0f, 1400.0f, 100.0f, 0.0f, 1000.0f, 2000.0f, 100.0f, 0.0f },
                           Case { 3210.4f, 9876.6f, 42.04f, -3.5f, 3210.0f, 9877.0f, 42.0f, -3.5f },
                           Case { 999.0f, 25000.0f, 170.0f, 1.0e6f, 1000.0f, 20000.0f, 150.0f, 60.0f },
                           Case { 17000.0f, 1.0e9f, -5.0f, -1.0e6f, 16000.0f, 20000.0f, 0.0f, -60.0f } })
    {
        wendrel::WendrelAudioProcessor p;
        GestureRecorder recorder;
        recorder.processor = &p;
        p.addListener (&recorder);
        wendrel::engine::LearnResult result;
        result.learned = true;
        result.bandLo = c.bandLo;
        result.bandHi = c.bandHi;
        result.amount = c.amount;
        result.refCalDb = c.refCalDb;
        // Called directly with a hand-made result, so proposals outside the ranges reach the
        // clamping.
        p.applyLearnResult (result);
        p.removeListener (&recorder);

        EXPECT_EQ (getReal (p, "bandLo"), c.wantLo) << c.bandLo;
        EXPECT_EQ (getReal (p, "bandHi"), c.wantHi) << c.bandHi;
        EXPECT_NEAR (getReal (p, "amount"), c.wantAmount, 1.0e-4f) << c.amount;
        EXPECT_EQ (p.refCalDb.load(), c.wantCal) << c.refCalDb;
        // Even when values are clamped, each of the three parameters still gets its begin, set and
        // end.
        EXPECT_EQ (recorder.events.size(), 9u);
    }
}
} // namespace
