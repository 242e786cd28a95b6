/*
 * Pins every named palette colour to its ARGB value and checks the look-and-feel's default accent
 * pair. Also renders a tooltip to check that the top of its gradient is a brightened tooltipTop
 * blending into ink. The font tests check that makeFont varies only in style between regular and
 * bold, and that makeKernedFont equals makeFont with an extra kerning factor.
 */
#include "toolkit/GlassLookAndFeel.h"
#include "toolkit/GlassPalette.h"
#include "toolkit/GlassTooltip.h"

#include <gtest/gtest.h>

namespace
{
namespace palette = drovel3::glass::palette;

// Holds a reference to the palette's own colour object, so the table reads the defined value; the
// name labels failure messages.
struct NamedColour
{
    const char* name;
    const juce::Colour& colour;
    juce::uint32 argb;
};

TEST (GlassPalette, EveryNamedColourHasItsArgbValue)
{
    const NamedColour table[] = {
        { "ink", palette::ink, 0xff0b0d11u },
        { "base", palette::base, 0xff050608u },
        { "panel", palette::panel, 0xff1b1f26u },
        { "panelHi", palette::panelHi, 0xff242933u },
        { "rim", palette::rim, 0xff272c35u },
        { "line", palette::line, 0xff1a1e25u },
        { "groove", palette::groove, 0xff10141au },
        { "tooltipTop", palette::tooltipTop, 0xff14161cu },
        { "muted", palette::muted, 0xff79818cu },
        { "dim", palette::dim, 0xff4e555fu },
        { "text", palette::text, 0xffc4cad3u },
        { "textBright", palette::textBright, 0xfff2f5f8u },
        { "white", palette::white, 0xffffffffu },
        { "black", palette::black, 0xff000000u },
        { "transparent", palette::transparent, 0x00000000u },
        { "defaultAccent", palette::defaultAccent, 0xffff4a2bu },
    };

    for (const auto& row : table)
        EXPECT_EQ (row.colour.getARGB(), row.argb) << row.name;
}

// Where the toolkit itself brightens palette colours: the default accent pair of the
// look-and-feel, and the top of the tooltip's glass gradient as it is drawn.
TEST (GlassPalette, DefaultAccentPairAndTheTooltipTopAsDrawn)
{
    drovel3::glass::GlassLookAndFeel lf;
    EXPECT_EQ (lf.getAccent().getARGB(), 0xffff4a2bu);
    EXPECT_EQ (lf.getAccentHighlight().getARGB(), 0xffff7861u);

    // The gradient runs from tooltipTop brightened by 0.05 (0xff1f2126) at y = 0.5 to
    // ink at the bottom; row 4 of the left margin lies below the rim and the sheen.
    drovel3::ui::GlassTooltipLookAndFeel tipLook;
    const int w = 200, h = 60;
    juce::Image image (juce::Image::ARGB, w, h, true);
    {
        juce::Graphics g (image);
        tipLook.drawTooltip (g, "tip", w, h);
    }
    // The expected colour is a linear blend over h - 1 rows. For h = 60, row 4 gives t = 4 / 59 ≈
    // 0.068 toward ink.
    const float t = 4.0f / (float) (h - 1);
    const auto expected = juce::Colour (0xff1f2126u).interpolatedWith (palette::ink, t);
    // Column 6 lies in the left margin, away from the tooltip text. The 2-per-channel tolerance
    // absorbs rounding in the rendered gradient.
    const auto px = image.getPixelAt (6, 4);
    EXPECT_NEAR ((int) px.getRed(), (int) expected.getRed(), 2);
    EXPECT_NEAR ((int) px.getGreen(), (int) expected.getGreen(), 2);
    EXPECT_NEAR ((int) px.getBlue(), (int) expected.getBlue(), 2);
}

TEST (GlassFonts, RegularAndBoldDifferOnlyInStyle)
{
    const auto regular = drovel3::glass::makeFont (13.0f, false);
    const auto bold = drovel3::glass::makeFont (13.0f, true);

    for (const auto* f : { &regular, &bold })
    {
        EXPECT_EQ (f->getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_FLOAT_EQ (f->getHeight(), 13.0f);
        EXPECT_FLOAT_EQ (f->getExtraKerningFactor(), 0.0f);
        EXPECT_FLOAT_EQ (f->getHorizontalScale(), 1.0f);
        EXPECT_FALSE (f->isUnderlined());
    }

    EXPECT_EQ (regular.getTypefaceStyle(), "Regular");
    EXPECT_EQ (bold.getTypefaceStyle(), "Bold");
    EXPECT_TRUE (bold.isBold());
    EXPECT_FALSE (regular.isBold());
}

TEST (GlassFonts, KernedFontIsPlainFontWithKerning)
{
    struct Case { float height, kerning; bool bold; };
    // The cases mix bold and regular and vary height and kerning, so the equality check holds
    // apart from any one setting.
    const Case cases[] = { { 10.5f, 0.08f, true }, { 9.5f, 0.12f, true }, { 11.5f, 0.22f, false } };

    for (const auto& c : cases)
    {
        const auto kerned = drovel3::glass::makeKernedFont (c.height, c.kerning, c.bold);
        const auto expected = drovel3::glass::makeFont (c.height, c.bold).withExtraKerningFactor (c.kerning);
        EXPECT_TRUE (kerned == expected);
        EXPECT_FLOAT_EQ (kerned.getExtraKerningFactor(), c.kerning);
        EXPECT_FLOAT_EQ (kerned.getHeight(), c.height);
        EXPECT_EQ (kerned.getTypefaceStyle(), c.bold ? "Bold" : "Regular");
        EXPECT_EQ (kerned.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    }
}
} // namespace
