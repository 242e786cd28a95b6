// The band pane and its handles on screen follow band changes made outside the
// analyser while the transport is stopped, when no display frame repaints it.
#include "tests/editor/support/EditorShellHarness.h"
#include "tests/support/PumpUntil.h"
#include "tests/toolkit/HostRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
using editortest::EditorShellHarness;
using wendrel::test::pumpUntil;

// Stands in for the analyser's on-screen image and counts the repaints it is asked for.
struct RepaintCounter : public juce::CachedComponentImage
{
    int requests = 0;
    juce::Rectangle<int> area;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++requests;
        area = { 0, 0, 1 << 20, 1 << 20 };
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& r) override
    {
        ++requests;
        area = area.getUnion (r);
        return true;
    }
    void releaseResources() override {}

    void reset()
    {
        requests = 0;
        area = {};
    }
};

struct Change
{
    const char* name;
    std::function<void (EditorShellHarness&)> make;
    float lo, hi; // the band afterwards
};

TEST (BandFollowsOutsideChanges, PaneAndHandlesRepaintWithTheTransportStopped)
{
    EditorShellHarness h;
    ASSERT_TRUE (h.showInWindow());
    auto& analyser = h.editor->getAnalyzer();
    auto* counter = new RepaintCounter();
    analyser.setCachedComponentImage (counter); // owned by the analyser from here

    auto& lo = *h.processor->apvts.getParameter ("bandLo");
    auto& hi = *h.processor->apvts.getParameter ("bandHi");

    const Change changes[] = {
        { "automation on the message thread", [&lo] (EditorShellHarness&) { feeltest::setPlain (lo, 3000.0f); }, 3000, 10000 },
        { "automation from the host's thread",
          [&hi] (EditorShellHarness&)
          {
              std::thread automation ([&hi] { feeltest::setPlain (hi, 15000.0f); });
              automation.join();
          },
          3000, 15000 },
        { "a factory preset", [] (EditorShellHarness& harness) { harness.editor->makePresetMenuCallback() (1); }, 5200, 11500 },
    };

    for (const auto& c : changes)
    {
        SCOPED_TRACE (c.name);
        // Nothing plays: once the ride has settled, the frame poll repaints nothing.
        ASSERT_TRUE (pumpUntil ([counter]
        {
            counter->reset();
            editortest::pump (150);
            return counter->requests == 0;
        }, 5000)) << "the analyser keeps repainting at rest";

        const float before[] = { feeltest::plainOf (lo), feeltest::plainOf (hi) };
        c.make (h);
        EXPECT_TRUE (pumpUntil ([counter] { return counter->requests > 0; })) << "no repaint after the change";
        EXPECT_FLOAT_EQ (feeltest::plainOf (lo), c.lo);
        EXPECT_FLOAT_EQ (feeltest::plainOf (hi), c.hi);

        // The repaint covers the pane and both handles, where they were and where they are.
        const auto plotH = (int) analyser.getPlotHeight();
        for (const float hz : { before[0], before[1], c.lo, c.hi })
        {
            const auto x = (int) analyser.frequencyToX (hz);
            EXPECT_TRUE (counter->area.contains (juce::Rectangle<int> (x - 3, 0, 6, plotH))) << hz;
        }
    }
}
} // namespace
