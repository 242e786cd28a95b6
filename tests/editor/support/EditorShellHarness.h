#pragma once

// A real processor with the product's editor, settings kept in a temporary HOME,
// and the means to play speech through the processor and to put the editor in
// a real window.
#include "editor/WendrelAudioProcessorEditor.h"
#include "processor/WendrelAudioProcessor.h"
#include "tests/support/SettingsSandbox.h"

#include <memory>

namespace editortest
{
struct EditorShellHarness
{
    explicit EditorShellHarness (bool prepare = true);
    ~EditorShellHarness();

    // Processes the synthetic speech (mono into both channels) for the given time.
    void playSpeech (double seconds, int blockSize = 512);

    // Processes silence.
    void playSilence (double seconds, int blockSize = 512);

    // Puts the editor on the desktop as its own window and waits until it shows.
    bool showInWindow();

    // Deletes the editor, as a host closing the window does.
    void closeEditor();

    wendrel::test::SettingsSandbox sandbox;
    std::unique_ptr<wendrel::WendrelAudioProcessor> processor;
    std::unique_ptr<wendrel::ui::WendrelAudioProcessorEditor> editor;
    double sampleRate = 48000.0;
    size_t speechPosition = 0;
};

// Renders a component at a scale like the software renderer of a window does.
juce::Image snapshot (juce::Component& c, float scale = 1.0f);

// Saves a picture into the test output folder; returns false when it could not.
bool savePicture (const juce::Image& image, const juce::String& name);

// Lets JUCE deliver what is pending (window mapping, focus, repaints, async updates).
void pump (int ms = 20);
} // namespace editortest
