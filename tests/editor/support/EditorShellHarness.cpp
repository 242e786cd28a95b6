/*
 * Builds a processor and an editor on it, and feeds the processor synthetic speech or silence in
 * fixed stereo blocks. It can also put the editor on the desktop and wait until it shows. When
 * prepared, the processor runs stereo at the harness rate with 512-sample blocks. The read
 * position in the speech persists across calls and wraps at its end, so successive playSpeech
 * calls continue the same material.
 */
#include "tests/editor/support/EditorShellHarness.h"

#include "tests/engine/SyntheticSpeech.h"
#include "tests/toolkit/MiscTestSupport.h"

namespace editortest
{
EditorShellHarness::EditorShellHarness (bool prepare)
    : processor (std::make_unique<wendrel::WendrelAudioProcessor>())
{
    // With prepare false the editor is built on a processor that was never prepared.
    if (prepare)
    {
        processor->setPlayConfigDetails (2, 2, sampleRate, 512);
        processor->prepareToPlay (sampleRate, 512);
    }
    editor = std::make_unique<wendrel::ui::WendrelAudioProcessorEditor> (*processor);
}

EditorShellHarness::~EditorShellHarness()
{
    // The editor was built on the processor, so it is removed and deleted before the processor
    // goes.
    closeEditor();
    processor.reset();
}

void EditorShellHarness::closeEditor()
{
    if (editor != nullptr && editor->isOnDesktop())
        editor->removeFromDesktop();
    editor.reset();
}

void EditorShellHarness::playSpeech (double seconds, int blockSize)
{
    const auto& speech = wendrel::test::makeSyntheticSpeech (sampleRate, 7u);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // The loop runs whole blocks, so it can play up to blockSize-1 samples past the time: 0.1 s at
    // 48 kHz is 4800 samples, played as 10 blocks of 512 (5120).
    const auto total = (int) (seconds * sampleRate);
    for (int done = 0; done < total; done += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const float v = speech.samples[speechPosition];
            // Wraps to the start of the speech, so long runs repeat it rather than read past the
            // end.
            speechPosition = (speechPosition + 1) % speech.samples.size();
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }
        processor->processBlock (buffer, midi);
    }
}

void EditorShellHarness::playSilence (double seconds, int blockSize)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int done = 0; done < (int) (seconds * sampleRate); done += blockSize)
    {
        buffer.clear();
        processor->processBlock (buffer, midi);
    }
}

bool EditorShellHarness::showInWindow()
{
    editor->setVisible (true);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowIsResizable);
    // Waits at most 100 pumps of 10 ms, about one second, before giving up.
    for (int tries = 0; tries < 100 && ! editor->isShowing(); ++tries)
        pump (10);
    return editor->isShowing();
}

juce::Image snapshot (juce::Component& c, float scale)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, scale);
}

bool savePicture (const juce::Image& image, const juce::String& name)
{
    return misctest::savePng (image, name).existsAsFile();
}

void pump (int ms)
{
    misctest::pump (ms);
}
} // namespace editortest
