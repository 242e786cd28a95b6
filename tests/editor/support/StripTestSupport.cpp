/*
 * Plays signals through a real processor in stereo host blocks, reads back the events an event
 * feed holds, and paints components into images. SpeechPlayer::prepare sets the layout, rate and
 * block size that play later uses, so it runs first. FeedWriter bypasses audio: each frame goes
 * through its own EventTracker and then into the processor's engine feed, with its clock moving 1
 * ms per frame. Successive ess and quiet calls therefore append in time order.
 */
#include "StripTestSupport.h"

#include "tests/engine/SyntheticSpeech.h"
#include "tests/toolkit/MiscTestSupport.h"

#include <algorithm>
#include <array>

namespace wendrel::test
{
void SpeechPlayer::prepare (double sampleRate, int block)
{
    rate = sampleRate;
    blockSize = block;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
}

void SpeechPlayer::set (const char* id, float plainValue)
{
    auto* param = processor.apvts.getParameter (id);
    // Converts the plain value to the parameter's 0..1 range before setting it, so callers pass
    // values in the parameter's own units.
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

void SpeechPlayer::play (const std::vector<float>& left, const std::vector<float>* right, size_t start, size_t end)
{
    // The default end clamps to the signal's length.
    end = std::min (end, left.size());
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (size_t pos = start; pos < end; pos += (size_t) blockSize)
    {
        // The last block may be short: 1000 samples in blocks of 512 play as 512 then 488, and
        // setSize asks to reuse the existing allocation.
        const auto n = (int) std::min ((size_t) blockSize, end - pos);
        buffer.setSize (2, n, false, false, true);

        for (int i = 0; i < n; ++i)
        {
            const auto l = left[pos + (size_t) i];
            buffer.setSample (0, i, l);
            buffer.setSample (1, i, right != nullptr ? (*right)[pos + (size_t) i] : l);
        }

        processor.processBlock (buffer, midi);
    }
}

void SpeechPlayer::playSilence (double seconds)
{
    // Rounds to whole samples: 0.5 s at 48 kHz is 24000 zeros.
    play (std::vector<float> ((size_t) std::llround (seconds * rate), 0.0f));
}

void SpeechPlayer::playSpeech (uint32_t seed)
{
    play (makeSyntheticSpeech (rate, seed).samples);
}

std::vector<wendrel::engine::PublishedEvent> readHeldEvents (const wendrel::engine::EventFeed& feed)
{
    std::vector<wendrel::engine::PublishedEvent> events;
    std::uint64_t epoch = 0, count = 0;

    // A header that cannot be read yields no events.
    if (! feed.readHeader (epoch, count))
        return events;

    // Reads at most the newest 64 indices: with a count of 100 it reads 36 to 99.
    const auto first = count > 64 ? count - 64 : 0;

    for (auto index = first; index < count; ++index)
    {
        wendrel::engine::PublishedEvent e;
        // Events that cannot be read for this epoch are skipped, so the result may hold fewer than
        // the indices tried.
        if (feed.readEvent (epoch, index, e))
            events.push_back (e);
    }

    return events;
}

juce::Image paintAt (juce::Component& c, float scale)
{
    // The image is scale times the logical size, and the transform lets the component paint in
    // logical coordinates.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                       juce::roundToInt ((float) c.getHeight() * scale), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, false);
    return image;
}

bool savePicture (const juce::Image& image, const juce::String& name)
{
    return misctest::savePng (image, name).existsAsFile();
}

//==============================================================================
FeedWriter::FeedWriter (WendrelAudioProcessor& p)
    : processor (p)
{
    tracker.prepare (48000.0);
}

void FeedWriter::ess (int activeFrames, float commandDb, float confidence, int quietFrames)
{
    // Active frames use louder power and a half mask; quiet frames below use far lower power and a
    // full mask.
    std::array<float, 129> power {}, mask {};
    power.fill (1.0e-4f);
    mask.fill (0.5f);

    for (int i = 0; i < activeFrames; ++i)
    {
        wendrel::engine::EventTracker::FrameValues v;
        v.t = t;
        v.likelihood = 0.9f;
        v.confidence = confidence;
        v.reductionDb = commandDb;
        v.bandRawDb = -20.0f;
        v.bandDb = -20.0f;
        v.centroid = 6000.0f;
        tracker.processFrame (v);
        processor.engine.feed.update (tracker, power.data(), mask.data(), commandDb, 187.5f, true, false);
        t += 0.001;
    }

    // The ess is always followed by quiet frames, 60 unless the caller says otherwise.
    quiet (quietFrames);
}

void FeedWriter::quiet (int frames)
{
    std::array<float, 129> power {}, mask {};
    power.fill (1.0e-8f);
    mask.fill (1.0f);

    for (int i = 0; i < frames; ++i)
    {
        wendrel::engine::EventTracker::FrameValues v;
        v.t = t;
        // Only the time is set; every other frame value keeps its default.
        tracker.processFrame (v);
        processor.engine.feed.update (tracker, power.data(), mask.data(), 0.0f, 187.5f, true, false);
        t += 0.001;
    }
}

void FeedWriter::setPlayhead (double seconds)
{
    // Written straight into the processor's field, where the audio thread would write it.
    processor.playheadSeconds.store (seconds);
}

void FeedWriter::setLive (float confidence, float reductionDb)
{
    processor.liveConfidence.store (confidence);
    processor.liveReductionDb.store (reductionDb);
}
} // namespace wendrel::test
