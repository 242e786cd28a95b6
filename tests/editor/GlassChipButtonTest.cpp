/*
 * Tests a glass chip button that takes its text, name, title, description and tooltip from two
 * strings. setLit gives the chip its lit look and copies the value into the toggle state without
 * any callbacks. Clicking a toggleable chip flips only the toggle state, never the look. Painting
 * is checked pixel by pixel against the glass chip painters drawn on the same backdrop, for four
 * looks at 1x and 2x, and text too wide for the chip is cut with an ellipsis. RepaintCounter
 * stands in as the cached component image so repaint requests can be counted without a window.
 */
#include "editor/GlassChipButton.h"
#include "editor/Theme.h"
#include "support/LabelInk.h"
#include "support/WidgetPictures.h"
#include "tests/toolkit/RecordingContext.h"
#include "toolkit/GlassChipPainters.h"
#include "toolkit/GlassPalette.h"

#include <gtest/gtest.h>

namespace
{
using wendrel::ui::GlassChipButton;
namespace palette = drovel3::glass::palette;
namespace theme = wendrel::ui::theme;

// Counts the repaints a component asks for, without needing a window.
struct RepaintCounter : public juce::CachedComponentImage
{
    // Every invalidate call, whole or partial, adds one; tests reset it after setup so only the
    // call under test is counted.
    int invalidations = 0;
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++invalidations; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++invalidations; return true; }
    void releaseResources() override {}
};

TEST (GlassChipButton, ConstructionSetsTextTitleDescriptionTooltipAndFocus)
{
    GlassChipButton chip ("LEARN", "Learn the threshold from the program");
    EXPECT_EQ (chip.getName(), "LEARN");
    EXPECT_EQ (chip.getButtonText(), "LEARN");
    EXPECT_EQ (chip.getText(), "LEARN");
    EXPECT_EQ (chip.getTitle(), "LEARN");
    EXPECT_EQ (chip.getDescription(), "Learn the threshold from the program");
    EXPECT_EQ (chip.getTooltip(), "Learn the threshold from the program");
    // A plain chip starts unlit, untoggled and not toggling on click; makeToggleable is needed
    // before a click flips anything.
    EXPECT_TRUE (chip.getWantsKeyboardFocus());
    EXPECT_FALSE (chip.isLit());
    EXPECT_FALSE (chip.getToggleState());
    EXPECT_FALSE (chip.getClickingTogglesState());

    // The tooltip is the given one, never generated from the text or a shortcut.
    GlassChipButton quiet ("A", {});
    quiet.addShortcut (juce::KeyPress ('a'));
    // Even with a shortcut added, an empty given tooltip stays empty.
    EXPECT_EQ (quiet.getTooltip(), "");
}

TEST (GlassChipButton, SetTextChangesLabelButtonTextAndTitleAndRepaints)
{
    GlassChipButton chip ("Init", "Preset");
    // The component takes ownership of the cached image, so the raw new is released with the chip;
    // the pointer stays valid while chip lives.
    RepaintCounter* counter = new RepaintCounter();
    chip.setCachedComponentImage (counter);
    chip.setBounds (0, 0, 120, 24);
    chip.setVisible (true);
    // Setting bounds and visibility may already have asked for repaints; zeroing here leaves only
    // setText's own request.
    counter->invalidations = 0;

    chip.setText ("Vocal De-Ess");
    EXPECT_EQ (chip.getText(), "Vocal De-Ess");
    EXPECT_EQ (chip.getButtonText(), "Vocal De-Ess");
    EXPECT_EQ (chip.getTitle(), "Vocal De-Ess");
    EXPECT_EQ (chip.getTooltip(), "Preset");
    EXPECT_GT (counter->invalidations, 0);
}

TEST (GlassChipButton, SetLitMirrorsTheToggleQuietlyAndIgnoresTheCurrentValue)
{
    GlassChipButton chip ("BYPASS", "Bypass");
    auto* counter = new RepaintCounter();
    chip.setCachedComponentImage (counter);
    chip.setBounds (0, 0, 80, 24);
    chip.setVisible (true);
    int clicks = 0, stateChanges = 0;
    chip.onClick = [&] { ++clicks; };
    chip.onStateChange = [&] { ++stateChanges; };
    counter->invalidations = 0;

    // Going from unlit to lit repaints and sets the toggle state, yet neither onClick nor
    // onStateChange fires, so mirroring never looks like a user action.
    chip.setLit (true);
    EXPECT_TRUE (chip.isLit());
    EXPECT_TRUE (chip.getToggleState());
    EXPECT_GT (counter->invalidations, 0);
    EXPECT_EQ (clicks, 0);
    EXPECT_EQ (stateChanges, 0);

    // Unchanged: no repaint, and the toggle state is left alone even when it differs.
    chip.setToggleState (false, juce::dontSendNotification);
    counter->invalidations = 0;
    // Lit is already true, so nothing happens: the toggle state stays false, showing that setLit
    // compares with its own lit flag, not with the toggle.
    chip.setLit (true);
    EXPECT_EQ (counter->invalidations, 0);
    EXPECT_FALSE (chip.getToggleState());

    // The lit flag changes, so the toggle follows it and a repaint is asked for.
    chip.setLit (false);
    EXPECT_FALSE (chip.isLit());
    EXPECT_FALSE (chip.getToggleState());
    EXPECT_GT (counter->invalidations, 0);
}

TEST (GlassChipButton, ClickingAToggleableChipFlipsTheStateButNotTheLook)
{
    GlassChipButton chip ("DRAWER", "Drawer");
    chip.setBounds (0, 0, 90, 24);
    // The look of the plain, unlit chip, taken before any click.
    const auto before = widgettest::paintOnBackdrop (chip, 1.0f);

    chip.triggerClick();
    // triggerClick runs asynchronously, so the message loop is pumped before the state is read.
    misctest::pump (30);
    EXPECT_FALSE (chip.getToggleState()) << "a plain chip does not toggle";

    // From here a click flips the toggle state; the lit flag is separate and stays false.
    chip.makeToggleable();
    EXPECT_TRUE (chip.getClickingTogglesState());
    chip.triggerClick();
    misctest::pump (30);
    EXPECT_TRUE (chip.getToggleState());
    EXPECT_FALSE (chip.isLit());

    chip.setState (juce::Button::buttonNormal); // end the click's pressed flash
    const auto after = widgettest::paintOnBackdrop (chip, 1.0f);
    // Three columns across the 90 px width, near the left end, the middle and the right end: the
    // toggled chip must look exactly like the untoggled one.
    for (const auto x : { 6, 45, 84 })
        EXPECT_EQ (after.getPixelAt (x, 12), before.getPixelAt (x, 12)) << "x " << x;

    // Only setLit changes the look: at x 6 the colour moves more than 40 in channel distance from
    // the plain chip.
    chip.setLit (true);
    const auto lit = widgettest::paintOnBackdrop (chip, 1.0f);
    EXPECT_GT (widgettest::channelDistance (lit.getPixelAt (6, 12), before.getPixelAt (6, 12)), 40);
}

// The four looks: body painted by the right chip painter with the right colours,
// text in the right colour. Saved as pictures at 1x and 2x.
struct Look
{
    const char* name;
    bool lit;
    juce::Button::ButtonState state;
    // Whether the reference body comes from paintLitChip; pressed uses the lit body too, only with
    // its down flag set.
    bool litBody;
    // Expected text colour; for ink the darkest pixel of the text area is checked, for the other
    // colours the brightest.
    juce::Colour text;
};

TEST (GlassChipButton, PaintsItsFourLooks)
{
    const Look looks[] = {
        { "plain", false, juce::Button::buttonNormal, false, palette::muted },
        { "highlighted", false, juce::Button::buttonOver, false, palette::text },
        { "pressed", false, juce::Button::buttonDown, true, palette::ink },
        { "lit", true, juce::Button::buttonNormal, true, palette::ink },
    };

    for (const auto& look : looks)
    {
        for (const auto scale : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (juce::String (look.name) + " at " + juce::String (scale));
            GlassChipButton chip ("LEARN", "Learn");
            chip.setBounds (0, 0, 96, 26);
            // The lit flag is set before the button state, so the pressed look is unlit but down.
            chip.setLit (look.lit);
            chip.setState (look.state);

            const auto image = widgettest::paintOnBackdrop (chip, scale);
            widgettest::savePicture (image, juce::String ("glass-chip-") + look.name, scale);

            // The same body drawn by the chip painters themselves.
            juce::Image reference (juce::Image::ARGB, image.getWidth(), image.getHeight(), true, juce::SoftwareImageType());
            {
                juce::Graphics g (reference);
                // The reference starts from theme::plotDeep and therefore matches only if
                // paintOnBackdrop paints the same backdrop.
                g.fillAll (theme::plotDeep);
                // The body is drawn in logical coordinates and scaled, so the reference matches
                // the chip at 2x too.
                g.addTransform (juce::AffineTransform::scale (scale));
                // The 96 x 26 bounds inset by half a pixel; the 12.5 radius passed below equals
                // half of the 25 px body height.
                const juce::Rectangle<float> rect (0.5f, 0.5f, 95.0f, 25.0f);
                const auto down = look.state == juce::Button::buttonDown;
                if (look.litBody)
                    drovel3::glass::paintLitChip (g, rect, juce::Colour (0xff497b85u), juce::Colour (0xff789da4u), 12.5f, down);
                else
                    drovel3::glass::paintGlassChip (g, rect, 12.5f, look.state == juce::Button::buttonOver, down);
            }

            // Both ends, the middles of the top and bottom edges, and x 1 on the left edge must
            // match the reference exactly, with tolerance 0.
            for (const auto& p : { juce::Point<float> (8, 13), juce::Point<float> (88, 13), juce::Point<float> (48, 3),
                                   juce::Point<float> (48, 23), juce::Point<float> (1, 13) })
                EXPECT_TRUE (widgettest::near (widgettest::pixelAt (image, scale, p.x, p.y),
                                               widgettest::pixelAt (reference, scale, p.x, p.y), 0))
                    << "body at " << p.toString();

            // Text: the glyph cores reach the text colour.
            const auto text = widgettest::extremesIn (image, scale, { 28, 7, 40, 12 });
            // Ink is the dark text colour, so its glyph cores are the darkest pixels in the area;
            // for muted and text they are the brightest.
            const auto core = look.text == palette::ink ? text.darkest : text.brightest;
            EXPECT_TRUE (widgettest::near (core, look.text, 24)) << "text";
            EXPECT_TRUE (widgettest::labelDrawnInFont (image, scale, { 0.5f, 0.5f, 95.0f, 25.0f }, "LEARN",
                                                       widgettest::labelFont (9.0f, true, 0.12f), look.text));
        }
    }
}

TEST (GlassChipButton, LitBodyUsesTheDeepAccentPair)
{
    // Independent of the painter: the lit body's middle sits between the deep accent
    // and its highlight, far from the dark glass.
    GlassChipButton chip ("A", "Snapshot A");
    chip.setBounds (0, 0, 40, 24);
    chip.setLit (true);
    const auto lit = widgettest::paintOnBackdrop (chip, 1.0f).getPixelAt (6, 12);
    // Blue above red and green kept in a middle band check the lit body without exact palette
    // values, while ruling out the dark unlit glass.
    EXPECT_GT (lit.getBlue(), lit.getRed());
    EXPECT_GT (lit.getGreen(), 0x60);
    EXPECT_LT (lit.getGreen(), 0xc0);
}

TEST (GlassChipButton, TooNarrowForItsTextEndsInAnEllipsis)
{
    const juce::String label ("SNAPSHOT COMPARE");
    // The font the label is expected in; arranged uses it to predict how many glyphs fit at a
    // width.
    const auto font = drovel3::glass::makeKernedFont (9.0f, 0.12f, true);

    // Paints the chip into a RecordingContext and counts its drawGlyph operations, which are the
    // glyphs actually drawn at that width.
    auto glyphsPainted = [&] (int width)
    {
        GlassChipButton chip (label, {});
        chip.setBounds (0, 0, width, 24);
        juce::Image image (juce::Image::ARGB, width, 24, true, juce::SoftwareImageType());
        drovel3::glass::test::RecordingContext context (image);
        juce::Graphics g (context);
        // paintButton is called directly, neither highlighted nor down, so only the plain look is
        // recorded.
        chip.paintButton (g, false, false);
        int n = 0;
        for (const auto& op : context.ops)
            n += op.kind == drovel3::glass::test::RecordingContext::Kind::drawGlyph ? 1 : 0;
        return n;
    };

    // Counts the non-whitespace glyphs JUCE's curtailed layout keeps in one pixel less than the
    // width, with or without an ellipsis.
    auto arranged = [&] (int width, bool ellipsis)
    {
        juce::GlyphArrangement a;
        a.addCurtailedLineOfText (font, label, 0.0f, 0.0f, (float) width - 1.0f, ellipsis);
        int n = 0;
        for (int i = 0; i < a.getNumGlyphs(); ++i)
            n += a.getGlyph (i).isWhitespace() ? 0 : 1;
        return n;
    };

    // At 200 px the whole label fits: 8 letters plus 7 letters is 15, and the space draws no
    // glyph.
    EXPECT_EQ (glyphsPainted (200), label.removeCharacters (" ").length());
    EXPECT_EQ (glyphsPainted (50), arranged (50, true));
    // Without this difference, a chip that cut its text plainly would pass the 50 px check as
    // well.
    EXPECT_NE (arranged (50, true), arranged (50, false)) << "the case must tell an ellipsis from a plain cut";
}
} // namespace
