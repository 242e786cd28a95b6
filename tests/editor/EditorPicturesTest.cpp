// Pictures of the whole editor with speech running through the processor, at its
// three sizes, with the drawer open and with the inspect card shown.
#include "tests/editor/support/EditorShellHarness.h"
#include "tests/editor/support/LabelInk.h"
#include "toolkit/GlassPalette.h"

#include <gtest/gtest.h>

namespace
{
using editortest::EditorShellHarness;

// Plays speech in display-frame slices, polling once per 60 Hz frame like a window does.
void playWithFrames (EditorShellHarness& h, double seconds, double& clock)
{
    // This is one display frame in seconds. Each pass feeds one frame of audio and then polls the
    // editor once.
    const double frame = 1.0 / 60.0;
    for (double t = 0.0; t < seconds; t += frame)
    {
        h.playSpeech (frame, 400);
        // `clock` is shared across calls, so the frame times passed to `onFrame` keep increasing
        // from one call to the next.
        clock += frame;
        h.editor->onFrame (clock);
    }
}

// Counts the pixels in `area` that pass `test`. `area` is read as image pixel coordinates, so
// component bounds fit only a snapshot taken at scale 1.
int countPixels (const juce::Image& image, juce::Rectangle<int> area, std::function<bool (juce::Colour)> test)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += test (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}

// A blue-dominant colour: blue above 110, green above 90, and red at least 20 below blue.
bool accentLike (juce::Colour c) { return c.getBlue() > 110 && c.getGreen() > 90 && c.getRed() + 20 < c.getBlue(); }

TEST (EditorPictures, WholeEditorWithSpeechAtThreeSizes)
{
    EditorShellHarness h;
    ASSERT_TRUE (h.showInWindow());
    double clock = 100.0;
    playWithFrames (h, 4.0, clock);

    std::uint64_t epoch = 0, count = 0;
    // This reads the feed's current epoch and the number of events published so far. The same pair
    // is used later to fetch the newest event.
    ASSERT_TRUE (h.processor->engine.feed.readHeader (epoch, count));
    EXPECT_GT (count, 0u) << "the speech should have published esses";

    for (auto [w, hgt, name] : { std::tuple { 1100, 680, "1100x680" }, std::tuple { 880, 540, "880x540" },
                                 std::tuple { 1760, 1088, "1760x1088" } })
    {
        h.editor->setSize (w, hgt);
        // Half a second of frames after each resize lets the analyser and strip redraw at the new
        // size before the snapshot.
        playWithFrames (h, 0.5, clock);
        for (float scale : { 1.0f, 2.0f })
        {
            // The @2x picture is taken only at the opening size.
            if (scale > 1.0f && w != 1100)
                continue;
            const auto image = editortest::snapshot (*h.editor, scale);
            const juce::String file = juce::String ("editor-speech-") + name + (scale > 1.0f ? "@2x.png" : "@1x.png");
            EXPECT_TRUE (editortest::savePicture (image, file));
            // The pixel counts below use the editor's child bounds as pixel coordinates, so they
            // run only on the 1x image.
            if (scale > 1.0f)
                continue;
            // Spectra in the analyser, esses in the strip.
            EXPECT_GT (countPixels (image, h.editor->getAnalyzer().getBounds(), accentLike), 100) << name;
            EXPECT_GT (countPixels (image, h.editor->getStrip().getBounds(), accentLike), 20) << name;
        }
    }
    // Back at the opening size, the listen chip bounds read next match the layout of the 2x
    // snapshot.
    h.editor->setSize (1100, 680);

    // The listen chips' labels in their font (listen is off: all three unlit).
    const auto listen = h.editor->getListenChips().getBounds().toFloat();
    const auto twice = editortest::snapshot (*h.editor, 2.0f);
    const char* listenLabels[] = { "BAND", "VOICE", "REMOVED" };
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (widgettest::labelDrawnInFont (twice, 2.0f, { listen.getX() + (float) i * listen.getWidth() / 3.0f + 2.0f, listen.getY() + 6.0f,
                                                                  listen.getWidth() / 3.0f - 4.0f, listen.getHeight() - 12.0f },
                                                   listenLabels[i], widgettest::labelFont (9.5f, true, 0.04f), drovel3::glass::palette::muted));

    // The drawer is shut again afterwards so it does not cover the analyser in the inspect-card
    // pictures.
    h.editor->setDrawerOpen (true);
    auto withDrawer = editortest::snapshot (*h.editor);
    EXPECT_TRUE (editortest::savePicture (withDrawer, "editor-drawer-open@1x.png"));
    EXPECT_TRUE (editortest::savePicture (editortest::snapshot (*h.editor, 2.0f), "editor-drawer-open@2x.png"));
    h.editor->setDrawerOpen (false);

    wendrel::engine::PublishedEvent event;
    // `count - 1` is the index of the last event the speech published.
    ASSERT_TRUE (h.processor->engine.feed.readEvent (epoch, count - 1, event));
    h.editor->showInspectCard (event, true);
    ASSERT_TRUE (h.editor->getInspectCard().isVisible());
    auto withCard = editortest::snapshot (*h.editor);
    EXPECT_TRUE (editortest::savePicture (withCard, "editor-inspect-card@1x.png"));
    EXPECT_TRUE (editortest::savePicture (editortest::snapshot (*h.editor, 2.0f), "editor-inspect-card@2x.png"));
    // The card's own nearly opaque fill over the analyser's bottom-left corner.
    const auto card = h.editor->getInspectCard().getBounds();
    // This point is 6 px in and 30 px down, which lies inside the card and over the analyser's
    // corner, so only a nearly opaque fill would give these red and blue values.
    const auto fill = withCard.getPixelAt (card.getX() + 6, card.getY() + 30);
    EXPECT_NEAR (0x0d, fill.getRed(), 2);
    EXPECT_NEAR (0x16, fill.getBlue(), 2);
}
} // namespace
