// LEARN: a private offline detector over the captured input proposes the band,
// the ride calibration and the amount.
#include "processor/WendrelAudioProcessor.h"

#include "engine/DetectorChain.h"
#include "engine/LearnAnalysis.h"
#include "processor/ParameterIds.h"

#include <algorithm>

namespace wendrel
{
namespace
{
    // One complete host gesture per parameter, with the value snapped to its range and step.
    void setAsGesture (juce::AudioProcessorValueTreeState& tree, const char* id, float value)
    {
        auto* param = tree.getParameter (id);
        if (param == nullptr)
            return;

        const auto& range = param->getNormalisableRange();
        param->beginChangeGesture();
        param->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
        param->endChangeGesture();
    }
} // namespace

bool WendrelAudioProcessor::learn()
{
    engine::CaptureSnapshot snapshot;
    if (! captureRing.snapshot (snapshot))
        return false;

    // Two seconds of audio since the last prepareToPlay.
    if (snapshot.count < static_cast<std::uint64_t> (2.0 * snapshot.sampleRate))
        return false;

    // Fixed settings: the result depends only on the captured audio.
    engine::DetectorChain detector;
    detector.prepare (snapshot.sampleRate, true);
    detector.settings = { 2000.0f, 14000.0f, false, 0.0f, -30.0f, 0.0f, 100.0f, 6.0f, -2.0f, 50.0f };
    detector.band.setFromHz (2000.0f, 14000.0f);

    const auto total = static_cast<int> (snapshot.samples.size());
    for (int start = 0; start < total; start += engine::DetectorChain::maxChunk)
        detector.process (snapshot.samples.data() + start, std::min (engine::DetectorChain::maxChunk, total - start));

    const auto result = engine::learnFromTrace (detector.trace);
    if (! result.learned)
        return false;

    applyLearnResult (result);
    return true;
}

void WendrelAudioProcessor::applyLearnResult (const engine::LearnResult& result)
{
    setAsGesture (apvts, params::ids::bandLo, result.bandLo);
    setAsGesture (apvts, params::ids::bandHi, result.bandHi);
    setAsGesture (apvts, params::ids::amount, result.amount);
    refCalDb = std::clamp (result.refCalDb, -engine::learnRefCalLimitDb, engine::learnRefCalLimitDb);
}
} // namespace wendrel
