/*
 * Pins every theme colour listed below to an exact ARGB value, and checks that the pale accent
 * equals the accent desaturated to 0.1 and then brightened by 1.25, with the intermediate colour
 * also pinned.
 */
#include "editor/Theme.h"

#include <gtest/gtest.h>

namespace
{
// One row: the name is only for the failure message, next to the colour under test and the value
// it must equal.
struct ThemeCase
{
    const char* name;
    juce::Colour colour;
    juce::uint32 argb;
};

TEST (Theme, ColoursAreExactlyTheProductsArgbValues)
{
    using namespace wendrel::ui;
    // The last four entries are function calls rather than constants, so their computed results
    // are pinned too.
    const ThemeCase cases[] = {
        { "accent", theme::accent, 0xff7ed4e6u },
        { "inputCurve", theme::inputCurve, 0xff5a6570u },
        { "plotDeep", theme::plotDeep, 0xff07090cu },
        { "plotShade", theme::plotShade, 0xff0b0e12u },
        { "gridLine", theme::gridLine, 0xff1a2027u },
        { "gridZeroLine", theme::gridZeroLine, 0xff232b34u },
        { "accentDeep", theme::accentDeep, 0xff497b85u },
        { "accentPale", theme::accentPale, 0xffe6fbffu },
        { "accentSoft", theme::accentSoft, 0xff78c9dau },
        { "accentWash", theme::accentWash, 0x6b7ed4e6u },
        { "accentHaze", theme::accentHaze, 0x0b7ed4e6u },
        { "accentHighlight", theme::accentHighlight(), 0xff9fdfecu },
        { "accentDeepHighlight", theme::accentDeepHighlight(), 0xff789da4u },
        { "liveHint", theme::liveHint(), 0xffbcdfe6u },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.colour.getARGB(), c.argb) << c.name << " is " << c.colour.toDisplayString (true);
}

TEST (Theme, PaleAccentPassesThroughItsDesaturatedIntermediate)
{
    // Two separate checks: the intermediate has to match exactly, and brightening it has to land
    // on accentPale itself.
    const auto intermediate = wendrel::ui::theme::accent.withSaturation (0.1f);
    EXPECT_EQ (intermediate.getARGB(), 0xffcfe2e6u);
    EXPECT_EQ (intermediate.withMultipliedBrightness (1.25f), wendrel::ui::theme::accentPale);
}
} // namespace
