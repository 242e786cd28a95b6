/*
 * Computes every editor child's rectangle from the window size alone, scaling design pixels by a
 * width-based factor. The header comes off the top, then a margin, footer and strip off the
 * bottom, leaving the analyser the rest. The drawer and inspect card overlay the analyser's lower
 * corners.
 */
#include "editor/EditorLayout.h"

namespace wendrel::ui
{
float EditorLayout::scaleFor (int width) noexcept
{
    // 880 px gives 0.8, raised to 1; 1485 gives exactly 1.35; 1760 gives 1.6, capped at 1.35.
    return juce::jlimit (1.0f, 1.35f, (float) width / 1100.0f);
}

int EditorLayout::scaled (float s, float k) noexcept
{
    // roundToInt rounds halves to even, which keeps 1.35 x odd sizes stable.
    const float product = s * k;
    return juce::roundToInt (product);
}

EditorLayout EditorLayout::compute (int width, int height)
{
    EditorLayout l;
    const float s = scaleFor (width);
    l.scale = s;
    const auto R = [s] (float k) { return scaled (s, k); };

    auto body = juce::Rectangle<int> (0, 0, width, height);

    // Header: the preset chip in the middle, the snapshot chips at the right.
    const auto header = body.removeFromTop (R (44));
    auto hc = header.reduced (R (14), R (11));
    l.presetChip = hc.withSizeKeepingCentre (R (240), R (22));
    l.copySnapshotChip = hc.removeFromRight (R (44)).withSizeKeepingCentre (R (44), R (20));
    hc.removeFromRight (4);
    l.snapshotBChip = hc.removeFromRight (R (30)).withSizeKeepingCentre (R (30), R (20));
    hc.removeFromRight (4);
    l.snapshotAChip = hc.removeFromRight (R (30)).withSizeKeepingCentre (R (30), R (20));

    body.removeFromBottom (R (16));
    const auto footer = body.removeFromBottom (R (128));
    l.strip = body.removeFromBottom (R (68));
    l.analyzer = body;

    // Footer: the chip column at the right, the knobs and switches to its left.
    auto fc = footer.reduced (R (18), R (10));
    const auto column = fc.removeFromRight (R (86));
    const int chipHeight = R (24), chipGap = R (8);
    // At scale 1, four 24 px chips and three 8 px gaps make 120 px, centred in the 128 px footer,
    // so at 1100 by 680 the first chip starts at y 540.
    const int stackHeight = 4 * chipHeight + 3 * chipGap;
    int y = footer.getY() + (R (128) - stackHeight) / 2;
    for (auto* chip : { &l.learnChip, &l.drawerChip, &l.bypassChip, &l.optionsChip })
    {
        *chip = { column.getX(), y, column.getWidth(), chipHeight };
        y += chipHeight + chipGap;
    }

    fc.removeFromRight (R (14));
    const int rem = fc.getWidth();
    const float amountShare = 0.17f * (float) rem;
    // At 1100 wide the remaining width is 964 and 17 percent is 163.9, so the 150 px cap wins.
    l.amountKnob = fc.removeFromLeft (juce::jmin (rem, juce::roundToInt (juce::jmin (amountShare, s * 150.0f))));

    const int rem1 = fc.getWidth();
    const int styleWidth = juce::roundToInt (juce::jmax (0.24f * (float) rem1, s * 156.0f));
    const int listenWidth = juce::roundToInt (juce::jmax (0.24f * (float) rem1, s * 180.0f));
    // At 1100 wide, rem1 is 814, style and listen each get 195, range and speed get 141, and the
    // output knob takes the last 142.
    const int knobWidth = (rem1 - listenWidth - styleWidth) / 3;
    l.rangeKnob = fc.removeFromLeft (knobWidth).reduced (4, 0);
    l.styleSwitch = fc.removeFromLeft (styleWidth).reduced (4, R (14));
    l.speedKnob = fc.removeFromLeft (knobWidth).reduced (4, 0);
    l.listenChips = fc.removeFromLeft (listenWidth).reduced (2, R (26));
    l.outputKnob = fc.reduced (4, 0);

    // Overlays: the drawer sits in the analyser's bottom-right corner, the card in its bottom-left.
    l.drawerPanel = juce::Rectangle<int> (R (500), R (172))
                        .withPosition (l.analyzer.getRight() - 16 - R (500), l.analyzer.getBottom() - 12 - R (172));
    // The 16 and 12 px overlay offsets and the card's 216 and 200 are unscaled; only the drawer's
    // size and the card's width follow the scale.
    l.inspectCard = { l.analyzer.getX() + 16, l.analyzer.getBottom() - 216, R (330), 200 };
    return l;
}
} // namespace wendrel::ui
