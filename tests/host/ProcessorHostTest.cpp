// The processor's audio and state behaviour as a real host sees it through the
// built VST3 bundle.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include "BundleLoading.h"
#include "../engine/SyntheticSpeech.h"

#include <cmath>
#include <iostream>
#include <map>
#include <vector>

namespace
{
// Fixture whose tests each make fresh instances from the built bundle through one shared
// VST3PluginFormat. Its static helpers split JUCE's host-side state into the plug-in's own
// component blob and put it back. The other helpers push audio through an instance in 512-sample
// blocks at 48 kHz.
class ProcessorHost : public ::testing::Test
{
protected:
    // Returns null when the bundle does not describe exactly one plug-in or cannot be
    // instantiated, so every caller checks the pointer before use.
    std::unique_ptr<juce::AudioPluginInstance> makeInstance()
    {
        return wendrel::hosttest::loadBundle (format);
    }

    // Linear search on each parameter's name, cut to 100 characters; the first match wins, and
    // null comes back when none matches, so the tests that dereference the result depend on the
    // name existing.
    static juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (100) == name)
                return p;
        return nullptr;
    }

    // The plug-in's own blob sits at the start of the component state, before
    // JUCE's private data.
    static juce::MemoryBlock componentState (const juce::MemoryBlock& hostState)
    {
        juce::MemoryBlock component;
        // The host state is XML wrapped in JUCE's binary format, with the component state as
        // base64 text under the IComponent child; if either the XML or that child is missing, the
        // result stays an empty block.
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize())))
            if (auto* child = xml->getChildByName ("IComponent"))
                component.fromBase64Encoding (child->getAllSubText());
        return component;
    }

    // The inverse of componentState: the rest of the host state is kept as it was, and only the
    // IComponent text is replaced by the new bytes as base64, then the XML is wrapped in JUCE's
    // binary format again.
    static juce::MemoryBlock withComponentState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& component)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
        auto* child = xml->getChildByName ("IComponent");
        // The old base64 is removed first; adding the new text without that would leave both
        // encodings joined in one child.
        child->deleteAllTextElements();
        child->addTextElement (component.toBase64Encoding());
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*xml, result);
        return result;
    }

    // Reads the header laid out as the round-trip test checks it: a four-byte tag, a little-endian
    // length at offset 4, then that many UTF-8 bytes from offset 8. For a length of 300 it decodes
    // bytes 8 to 307 and ignores the zero byte and JUCE's data after them.
    static juce::String blobText (const juce::MemoryBlock& component)
    {
        const auto* bytes = static_cast<const char*> (component.getData());
        const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
        return juce::String::fromUTF8 (bytes + 8, length);
    }

    // Puts a unit impulse on both channels at sample `at` and records channel 0 for whole blocks
    // until `length` is reached. For at = 1000 and length 4096, the impulse lands at index 488 of
    // the block starting at 512, and eight blocks give 4096 samples.
    std::vector<float> impulseResponse (juce::AudioPluginInstance& plugin, int at, int length)
    {
        plugin.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        std::vector<float> out;
        for (int start = 0; start < length; start += 512)
        {
            buffer.clear();
            // Only the block whose span holds `at` gets the impulse; every other block is silence,
            // so the output is the response to one sample.
            if (at >= start && at < start + 512)
            {
                buffer.setSample (0, at - start, 1.0f);
                buffer.setSample (1, at - start, 1.0f);
            }
            plugin.processBlock (buffer, midi);
            // Whole blocks are kept, so the result is `length` rounded up to a multiple of 512.
            for (int i = 0; i < 512; ++i)
                out.push_back (buffer.getSample (0, i));
        }
        return out;
    }

    // The plug-in's output channels for a mono voice on every input channel, rendered
    // in blocks of 512 at 48 kHz with the plug-in's latency run out at the end.
    static std::vector<std::vector<float>> renderVoice (juce::AudioPluginInstance& plugin, const std::vector<float>& voice)
    {
        constexpr int block = 512;
        plugin.prepareToPlay (48000.0, block);
        // The buffer gets the larger of the two channel counts so processing in place has room;
        // mono to stereo needs two channels even though only one carries input.
        const int ins = plugin.getTotalNumInputChannels(), outs = plugin.getTotalNumOutputChannels();
        // 1024 extra samples of silence let the latency run out, for example the 191 samples of
        // Precise; the loop then rounds up to whole blocks, so each output holds at least
        // voice.size() + 1024 samples.
        const auto length = voice.size() + 1024;
        juce::AudioBuffer<float> buffer (std::max (ins, outs), block);
        juce::MidiBuffer midi;
        std::vector<std::vector<float>> out (static_cast<size_t> (outs));
        for (size_t start = 0; start < length; start += block)
        {
            buffer.clear();
            // The voice goes into every input channel; the clear above leaves the rest of the last
            // partial block and every block past the voice at zero.
            for (int ch = 0; ch < ins; ++ch)
                for (size_t i = start; i < std::min (start + block, voice.size()); ++i)
                    buffer.setSample (ch, static_cast<int> (i - start), voice[i]);
            plugin.processBlock (buffer, midi);
            for (int ch = 0; ch < outs; ++ch)
                out[static_cast<size_t> (ch)].insert (out[static_cast<size_t> (ch)].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + block);
        }
        return out;
    }

    juce::VST3PluginFormat format;
};

// Sets every parameter to its own value, saves, checks the blob layout, edits its XML to hold a
// calibration and a second slot, then loads that into a fresh instance and saves again.
TEST_F (ProcessorHost, StateRoundTripKeepsEveryParameterTheCalibrationAndTheSlots)
{
    auto original = makeInstance();
    ASSERT_NE (original, nullptr);
    const auto& params = original->getParameters();
    // Because 7 and 18 share no factor, (i * 7) % 18 takes each value 0 to 17 once for i from 0 to
    // 17, so each parameter gets a distinct value in [0.05, 0.95]; i = 3 gives 3, so 0.05 + 0.9 *
    // 3 / 17 ≈ 0.209.
    for (int i = 0; i < params.size(); ++i)
        params[i]->setValueNotifyingHost (0.05f + 0.9f * static_cast<float> ((i * 7) % 18) / 17.0f);

    juce::MemoryBlock hostState;
    original->getStateInformation (hostState);
    auto component = componentState (hostState);
    // The 8-byte header plus the zero byte make 9, so more than 9 bytes means there is some text.
    ASSERT_GT (component.getSize(), 9u);

    // The plug-in's blob: "VC2!", the text length, the one-line XML, a zero byte.
    const auto* bytes = static_cast<const unsigned char*> (component.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    // Header, text and zero byte must fit before bytes[8 + length] is read.
    ASSERT_LE (length + 9, component.getSize());
    EXPECT_EQ (bytes[8 + length], 0);
    auto text = blobText (component);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text;
    // The default state holds calibration 0.0 with A live, and the replace below only matches that
    // exact text.
    EXPECT_TRUE (text.contains ("<WENDREL stateVersion=\"2\" refCalDb=\"0.0\" abLive=\"A\"><PARAMETERS><PARAM ")) << text;

    // Give the blob a calibration, B live and an other slot, as a saved session would hold them.
    text = text.replace ("refCalDb=\"0.0\" abLive=\"A\"", "refCalDb=\"-2.5\" abLive=\"B\"")
               .replace ("</PARAMETERS></WENDREL>", "</PARAMETERS><AB_OTHER><PARAMETERS><PARAM id=\"amount\" value=\"12.5\"/></PARAMETERS></AB_OTHER></WENDREL>");
    // Rebuilds the blob in the same layout: tag, new length, new text, zero byte, then the
    // original bytes that followed the old zero byte; writeInt writes little-endian, as
    // littleEndianInt reads.
    juce::MemoryBlock edited;
    {
        // Not appending, so writing starts at the block's start; the stream's destructor at the
        // closing brace trims `edited` to the bytes written.
        juce::MemoryOutputStream out (edited, false);
        const auto utf8 = text.toStdString();
        out.writeInt (0x21324356);
        // The length is the UTF-8 byte count, not the character count, so text that is not ASCII
        // still gets a correct header.
        out.writeInt (static_cast<int> (utf8.size()));
        out.write (utf8.data(), utf8.size());
        out.writeByte (0);
        // The old private data starts after 8 header bytes, `length` text bytes and the zero byte.
        out.write (bytes + 9 + length, component.getSize() - 9 - length); // JUCE's private data
    }

    auto restored = makeInstance();
    ASSERT_NE (restored, nullptr);
    // Only the edited component is swapped into the original host wrapper; the rest of the host
    // state is unchanged.
    restored->setStateInformation (withComponentState (hostState, edited).getData(), static_cast<int> (withComponentState (hostState, edited).getSize()));
    // The host keeps the values it sent; the plug-in snapped them to their steps,
    // so compare what each parameter shows.
    for (int i = 0; i < params.size(); ++i)
    {
        // Matched by index, so this relies on both instances listing their parameters in the same
        // order.
        EXPECT_EQ (restored->getParameters()[i]->getCurrentValueAsText(), params[i]->getCurrentValueAsText()) << params[i]->getName (100);
    }

    juce::MemoryBlock again;
    restored->getStateInformation (again);
    // A second save shows that the edited calibration and slot were taken in by the restore, not
    // just passed through the host state.
    const auto restoredText = blobText (componentState (again));
    EXPECT_TRUE (restoredText.contains ("refCalDb=\"-2.5\" abLive=\"B\"")) << restoredText;
    EXPECT_TRUE (restoredText.contains ("<AB_OTHER><PARAMETERS><PARAM id=\"amount\" value=\"12.5\"/>")) << restoredText;
}

// Amount 0 and Smooth leave the signal at unity, so the impulse comes out whole; Precise expects
// 1000 + 191 = 1191, and Live expects 1000.
TEST_F (ProcessorHost, AnImpulseComesOut191SamplesLateInPreciseAndAtOnceInLive)
{
    // A fresh instance per mode, so nothing from the first pass carries over.
    for (const bool live : { false, true })
    {
        auto plugin = makeInstance();
        ASSERT_NE (plugin, nullptr);
        parameterNamed (*plugin, "Amount")->setValueNotifyingHost (0.0f);
        parameterNamed (*plugin, "Style")->setValueNotifyingHost (0.0f); // Smooth: a unity shelf in Live
        parameterNamed (*plugin, "Latency Mode")->setValueNotifyingHost (live ? 1.0f : 0.0f);
        const auto out = impulseResponse (*plugin, 1000, 4096);

        // Largest by absolute value, so a negative peak counts as well.
        const auto peak = std::max_element (out.begin(), out.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
        EXPECT_EQ (peak - out.begin(), live ? 1000 : 1191) << live;
        EXPECT_NEAR (*peak, 1.0f, 1.0e-4f) << live;
        plugin->releaseResources();
    }
}

// A mono voice on each layout a host may pick for it, in both latency modes: every
// output channel comes out finite with the vowels kept and the esses down, and
// every layout de-esses it alike.
TEST_F (ProcessorHost, AMonoVoiceIsDeEssedOnEveryLayoutAHostMayPick)
{
    using juce::AudioChannelSet;
    struct Layout { const char* name; AudioChannelSet in, out; };
    const Layout layouts[] = {
        { "mono -> mono", AudioChannelSet::mono(), AudioChannelSet::mono() },
        { "mono -> stereo", AudioChannelSet::mono(), AudioChannelSet::stereo() },
        { "stereo -> stereo", AudioChannelSet::stereo(), AudioChannelSet::stereo() },
    };
    constexpr double rate = 48000.0;
    // One synthetic voice, with its vowel and ess spans in seconds, is shared by all six renders
    // so that the layouts can be compared.
    const auto& speech = wendrel::test::makeSyntheticSpeech (rate, 11);

    // Sums squares over each span converted to samples; a span of 0.5 to 0.6 s covers samples
    // 24000 to 28799, read at 24191 onward in Precise. The 1024-sample run-out keeps these reads
    // inside the output.
    const auto energyOver = [rate] (const std::vector<float>& x, const std::vector<wendrel::test::TimeSpan>& spans, int delay)
    {
        double sum = 0.0;
        for (const auto& span : spans)
            for (auto i = static_cast<size_t> (span.start * rate); i < static_cast<size_t> (span.end * rate); ++i)
                sum += static_cast<double> (x[i + static_cast<size_t> (delay)]) * x[i + static_cast<size_t> (delay)];
        return sum;
    };
    // The floor keeps a zero ratio from giving log10(0); a ratio of 0.5 gives about -3.01 dB.
    const auto dB = [] (double ratio) { return 10.0 * std::log10 (std::max (ratio, 1.0e-30)); };

    std::map<std::pair<bool, std::string>, double> essChange; // (live, layout) -> dB
    for (const bool live : { false, true })
    {
        for (const auto& layout : layouts)
        {
            SCOPED_TRACE (std::string (layout.name) + (live ? " live" : " precise"));
            auto plugin = makeInstance();
            ASSERT_NE (plugin, nullptr);
            juce::AudioProcessor::BusesLayout wanted;
            wanted.inputBuses.add (layout.in);
            wanted.outputBuses.add (layout.out);
            // The layout is set before renderVoice prepares the instance, so processing uses these
            // channel counts.
            ASSERT_TRUE (plugin->setBusesLayout (wanted));
            ASSERT_EQ (plugin->getTotalNumInputChannels(), layout.in.size());
            ASSERT_EQ (plugin->getTotalNumOutputChannels(), layout.out.size());
            parameterNamed (*plugin, "Latency Mode")->setValueNotifyingHost (live ? 1.0f : 0.0f);

            const auto out = renderVoice (*plugin, speech.samples);
            plugin->releaseResources();
            ASSERT_EQ (static_cast<int> (out.size()), layout.out.size());

            // The same latency the impulse test measures: 191 in Precise and none in Live.
            const int delay = live ? 0 : 191;
            for (size_t ch = 0; ch < out.size(); ++ch)
            {
                SCOPED_TRACE ("channel " + std::to_string (ch));
                for (const auto x : out[ch])
                    ASSERT_TRUE (std::isfinite (x));
                // Vowels within 0.1 dB of the input mean they pass almost untouched, while the
                // esses must drop by more than 1 dB.
                const auto vowels = dB (energyOver (out[ch], speech.vowels, delay) / energyOver (speech.samples, speech.vowels, 0));
                const auto esses = dB (energyOver (out[ch], speech.esses, delay) / energyOver (speech.samples, speech.esses, 0));
                EXPECT_NEAR (vowels, 0.0, 0.1);
                EXPECT_LT (esses, -1.0);
                // Only channel 0 goes into the comparison, although every channel passes the
                // checks above.
                if (ch == 0)
                    essChange[{ live, layout.name }] = esses;
                std::cout << layout.name << (live ? " live" : " precise") << " channel " << ch << ": vowels "
                          << vowels << " dB, esses " << esses << " dB\n";
            }
        }
    }

    // Each mono-input layout must reduce the esses within 0.2 dB of stereo to stereo in the same
    // mode.
    for (const bool live : { false, true })
        for (const auto* name : { "mono -> mono", "mono -> stereo" })
            EXPECT_NEAR ((essChange[{ live, name }]), (essChange[{ live, "stereo -> stereo" }]), 0.2) << name << (live ? " live" : " precise");
}
} // namespace
