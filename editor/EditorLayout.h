#pragma once

#include <juce_graphics/juce_graphics.h>

namespace wendrel::ui
{
// Where every child of the editor goes at a given editor size. A pure function of
// the size, so the whole window's geometry can be checked without building it.
struct EditorLayout
{
    float scale = 1.0f; // width / 1100, kept within 1 to 1.35

    juce::Rectangle<int> presetChip, snapshotAChip, snapshotBChip, copySnapshotChip;
    juce::Rectangle<int> analyzer, strip;
    juce::Rectangle<int> learnChip, drawerChip, bypassChip, optionsChip;
    juce::Rectangle<int> amountKnob, rangeKnob, styleSwitch, speedKnob, listenChips, outputKnob;
    juce::Rectangle<int> drawerPanel, inspectCard;

    static constexpr int defaultWidth = 1100, defaultHeight = 680;
    static constexpr int minWidth = 880, minHeight = 540;
    static constexpr int maxWidth = 1760, maxHeight = 1088;

    static float scaleFor (int width) noexcept;

    // k design pixels at scale s, the product in single precision, halves to even.
    static int scaled (float s, float k) noexcept;

    static EditorLayout compute (int width, int height);
};
} // namespace wendrel::ui
