// Pictures of the analyser showing speech through the real processor (Precise,
// Surgical): both spectra, the removed energy, the band and the RIDE line, at 1x
// and 2x, idle and while the band is being edited. Written to
// $WENDREL_TEST_OUTPUT_DIR as ess-analyzer-<state>@<scale>x.png.
#include "tests/editor/support/AnalyzerTestSupport.h"
#include "tests/toolkit/MiscTestSupport.h"

#include "editor/Theme.h"

#include <gtest/gtest.h>

namespace
{
using analysertest::Rig;

void setChoice (Rig& r, const char* id, const char* choice)
{
    auto* p = r.processor.apvts.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (static_cast<float> (p->getAllValueStrings().indexOf (choice))));
}

// Plays speech to the middle of its third ess, polling every display frame.
void playIntoAnEss (Rig& r)
{
    setChoice (r, "latencyMode", "Precise");
    setChoice (r, "style", "Surgical");
    const auto& speech = wendrel::test::makeSyntheticSpeech (48000.0, 11);
    ASSERT_GE (speech.esses.size(), 3u);
    const auto& ess = speech.esses[2];
    analysertest::SpeechPlayer player (r.processor, speech);
    const auto latency = wendrel::WendrelAudioProcessor::preciseLatencySamples / 48000.0;
    player.playTo (ess.start + 0.6 * (ess.end - ess.start) + latency, [&r] { r.analyser->updateFromProcessor(); });
}

// Pixels in the band whose colour is pulled towards the accent: the removed-energy shading.
int shadedPixels (const juce::Image& image, Rig& r, float scale)
{
    int n = 0;
    const auto plotH = static_cast<int> (r.analyser->getPlotHeight() * scale);
    for (int x = static_cast<int> (r.xOf (4500) * scale) + 4; x < static_cast<int> (r.xOf (10000) * scale) - 4; x += 2)
        for (int y = static_cast<int> (40 * scale); y < plotH; y += 2)
        {
            const auto c = image.getPixelAt (x, y);
            n += (c.getBlue() > 70 && c.getGreen() > 60 && c.getRed() < c.getGreen() - 20) ? 1 : 0;
        }
    return n;
}

TEST (EssAnalyzerPicture, SpeechThroughTheProcessor)
{
    Rig r;
    r.setBand (4500, 10000);
    playIntoAnEss (r);

    // The ess is being cut: input above output somewhere in the band, and a ride to draw.
    const auto& in = r.analyser->getInputLevels();
    const auto& out = r.analyser->getOutputLevels();
    float deepest = 0.0f;
    for (int i = 180; i < 225; ++i)
        deepest = std::max (deepest, in[(size_t) i] - out[(size_t) i]);
    EXPECT_GT (deepest, 2.0f) << "an ess in the band is reduced";
    EXPECT_GT (r.analyser->getRideLevelDb(), -84.0f);

    r.analyser->mouseMove (feeltest::mouseAt (*r.analyser, { r.xOf (7000), 300.0f }, 0));
    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto image = analysertest::snapshot (*r.analyser, scale);
        EXPECT_EQ (image.getWidth(), static_cast<int> (1100 * scale));
        EXPECT_GT (shadedPixels (image, r, scale), 20) << "removed energy is shaded";
        const auto file = misctest::savePng (image, juce::String ("ess-analyzer-speech@") + juce::String (static_cast<int> (scale)) + "x.png");
        EXPECT_TRUE (file.existsAsFile());
    }

    // Pressing the band shows the two value boxes above it.
    r.analyser->mouseDown (feeltest::mouseAt (*r.analyser, { r.xOf (7000), 300.0f }, feeltest::left));
    r.analyser->mouseUp (feeltest::mouseAt (*r.analyser, { r.xOf (7000), 300.0f }, 0));
    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto image = analysertest::snapshot (*r.analyser, scale);
        const auto box = r.analyser->getValueEntry (0).getBounds();
        // The box background (0xff0b1015) inside its rounded body.
        const auto inside = image.getPixelAt (static_cast<int> ((float) (box.getX() + 4) * scale), static_cast<int> ((float) (box.getBottom() - 4) * scale));
        EXPECT_LE (analysertest::channelDistance (inside, juce::Colour (0xff0b1015)), 2);
        EXPECT_TRUE (misctest::savePng (image, juce::String ("ess-analyzer-editing@") + juce::String (static_cast<int> (scale)) + "x.png").existsAsFile());
    }
}

TEST (EssAnalyzerPicture, AtRestAndAtTheEditorsLimits)
{
    for (const auto size : { juce::Point<int> (1100, 424), juce::Point<int> (880, 330), juce::Point<int> (1760, 680) })
    {
        Rig r (size.x, size.y);
        const auto image = analysertest::snapshot (*r.analyser, 2.0f);
        // The output line rests on the floor, the grid shows above it.
        EXPECT_LE (analysertest::channelDistance (image.getPixelAt (size.x, 2 * (size.y - 18) - 1), wendrel::ui::theme::accentPale), 2);
        EXPECT_TRUE (misctest::savePng (image, "ess-analyzer-rest-" + juce::String (size.x) + "@2x.png").existsAsFile());
    }
}
} // namespace
