// Opens the built plug-in's editor through JUCE's VST3 hosting in a real window,
// as a host does: size and limits, and many open/close cycles while another
// thread processes audio.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include "BundleLoading.h"

#include <atomic>
#include <random>
#include <thread>

namespace
{
void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// The editor in a top-level window, as a host's plug-in window holds it.
struct EditorWindow
{
    explicit EditorWindow (juce::AudioPluginInstance& plugin)
        : editor (plugin.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;
        editor->setVisible (true);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        for (int tries = 0; tries < 100 && ! editor->isShowing(); ++tries)
            pump (5);
    }

    ~EditorWindow()
    {
        if (editor != nullptr)
            editor->removeFromDesktop();
        editor.reset();
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// Deterministic speech-free test input: noise bursts over a tone.
void fillInput (juce::AudioBuffer<float>& buffer, int block)
{
    std::mt19937 random ((unsigned) block + 1u);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double t = (block * buffer.getNumSamples() + i) / 48000.0;
        const float burst = std::fmod (t, 0.3) < 0.08 ? 0.3f * noise (random) : 0.0f;
        const float v = 0.2f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t) + burst;
        buffer.setSample (0, i, v);
        buffer.setSample (1, i, v);
    }
}

TEST (VST3Editor, OpensTheProductsEditorWithItsSizeAndLimits)
{
    juce::VST3PluginFormat format;
    auto plugin = wendrel::hosttest::loadBundle (format);
    ASSERT_NE (nullptr, plugin);
    ASSERT_TRUE (plugin->hasEditor());

    EditorWindow window (*plugin);
    ASSERT_NE (nullptr, window.editor);
    ASSERT_TRUE (window.editor->isShowing());
    EXPECT_EQ (1100, window.editor->getWidth());
    EXPECT_EQ (680, window.editor->getHeight());
    // Host side, resizing is asked through the view's size constraint (below).

    // The host asks for sizes within, below and beyond the limits; the plug-in's
    // constraint answers with the nearest size it allows.
    struct Ask { int w, h, expectedW, expectedH; };
    const Ask asks[] { { 1300, 800, 1300, 800 }, { 500, 300, 880, 540 }, { 2500, 1500, 1760, 1088 }, { 1001, 777, 1001, 777 } };
    for (const auto& ask : asks)
    {
        window.editor->setSize (ask.w, ask.h);
        pump (30);
        EXPECT_EQ (ask.expectedW, window.editor->getWidth()) << ask.w << " x " << ask.h;
        EXPECT_EQ (ask.expectedH, window.editor->getHeight()) << ask.w << " x " << ask.h;
    }
}

TEST (VST3Editor, FiftyOpenCloseCyclesWhileAudioRunsLeaveTheOutputUntouched)
{
    constexpr int blockSize = 512, maxBlocks = 20000;
    juce::VST3PluginFormat format;

    const auto run = [&] (bool withEditor)
    {
        auto plugin = wendrel::hosttest::loadBundle (format);
        EXPECT_NE (nullptr, plugin);
        std::vector<float> output;
        if (plugin == nullptr)
            return output;
        plugin->setPlayConfigDetails (2, 2, 48000.0, blockSize);
        plugin->prepareToPlay (48000.0, blockSize);

        output.resize ((size_t) maxBlocks * blockSize);
        std::atomic<bool> stop { false };
        std::atomic<int> blocksDone { 0 };
        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            for (int b = 0; b < maxBlocks && ! stop.load(); ++b)
            {
                fillInput (buffer, b);
                plugin->processBlock (buffer, midi);
                std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize,
                           output.begin() + (std::ptrdiff_t) b * blockSize);
                blocksDone.store (b + 1);
            }
        });

        if (withEditor)
        {
            for (int cycle = 0; cycle < 50; ++cycle)
            {
                EditorWindow window (*plugin);
                EXPECT_NE (nullptr, window.editor) << cycle;
                pump (20); // frames tick while audio runs
            }
        }
        while (blocksDone.load() < 400)
            pump (5);
        stop = true;
        audio.join();
        output.resize ((size_t) blocksDone.load() * blockSize);
        plugin->releaseResources();
        return output;
    };

    const auto withEditor = run (true);
    const auto without = run (false);
    const auto n = std::min (withEditor.size(), without.size());
    ASSERT_GE (n, (size_t) 400 * blockSize);
    size_t differing = 0;
    for (size_t i = 0; i < n; ++i)
        differing += withEditor[i] != without[i] ? 1 : 0;
    EXPECT_EQ (0u, differing) << "of " << n << " samples";
}
} // namespace
