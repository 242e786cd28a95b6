// The editor's geometry at its opening, smallest and largest sizes.
#include "editor/EditorLayout.h"

#include <gtest/gtest.h>

namespace
{
using wendrel::ui::EditorLayout;
using Rect = juce::Rectangle<int>;

// One row of a geometry table: a label for failure messages, a pointer-to-member that picks one
// Rect field of EditorLayout, and the rectangle that field must equal. The member pointer lets a
// single table cover every child's bounds.
struct Expected
{
    const char* what;
    // Used through `l.*member`, so it must point to a `Rect` field of `EditorLayout`.
    Rect EditorLayout::*member;
    Rect rect;
};

// Checks every row with EXPECT, so one failing child does not hide the others. Each failure prints
// the row's label and the actual rectangle's `toString()`, which shows which child moved and where
// it went.
void check (const EditorLayout& l, std::initializer_list<Expected> rows)
{
    for (const auto& row : rows)
        EXPECT_EQ (row.rect, l.*row.member) << row.what << ": " << (l.*row.member).toString();
}

TEST (EditorLayout, OpeningSize)
{
    // At the opening size the scale is exactly 1, so each rectangle here is an unscaled design
    // value. The bands stack with no gaps: a 44 px header, the analyser from 44 to 468, and the
    // strip from 468 to 536, which leaves 128 + 16 = 144 px of footer (680 - 144 = 536).
    const auto l = EditorLayout::compute (1100, 680);
    EXPECT_EQ (1.0f, l.scale);
    check (l, {
        { "preset chip", &EditorLayout::presetChip, { 430, 11, 240, 22 } },
        { "A", &EditorLayout::snapshotAChip, { 974, 12, 30, 20 } },
        { "B", &EditorLayout::snapshotBChip, { 1008, 12, 30, 20 } },
        { "A->B", &EditorLayout::copySnapshotChip, { 1042, 12, 44, 20 } },
        { "analyser", &EditorLayout::analyzer, { 0, 44, 1100, 424 } },
        { "strip", &EditorLayout::strip, { 0, 468, 1100, 68 } },
        { "LEARN", &EditorLayout::learnChip, { 996, 540, 86, 24 } },
        { "DRAWER", &EditorLayout::drawerChip, { 996, 572, 86, 24 } },
        { "BYPASS", &EditorLayout::bypassChip, { 996, 604, 86, 24 } },
        { "OPTIONS", &EditorLayout::optionsChip, { 996, 636, 86, 24 } },
        { "AMOUNT", &EditorLayout::amountKnob, { 18, 546, 150, 108 } },
        { "RANGE", &EditorLayout::rangeKnob, { 172, 546, 133, 108 } },
        { "style", &EditorLayout::styleSwitch, { 313, 560, 187, 80 } },
        { "SPEED", &EditorLayout::speedKnob, { 508, 546, 133, 108 } },
        { "listen", &EditorLayout::listenChips, { 647, 572, 191, 56 } },
        { "OUTPUT", &EditorLayout::outputKnob, { 844, 546, 134, 108 } },
        { "drawer", &EditorLayout::drawerPanel, { 584, 284, 500, 172 } },
        { "inspect card", &EditorLayout::inspectCard, { 16, 252, 330, 200 } },
    });
}

TEST (EditorLayout, SmallestSize)
{
    // At the minimum size the header and footer keep their height at scale 1, so the analyser
    // alone shrinks. 540 - 144 = 396 is where the strip ends, and the analyser gets 396 - 68 - 44
    // = 284.
    const auto l = EditorLayout::compute (880, 540);
    EXPECT_EQ (1.0f, l.scale);
    // AMOUNT takes 0.17 x 744 rounded; style and listen take their minimum widths.
    check (l, {
        { "preset chip", &EditorLayout::presetChip, { 320, 11, 240, 22 } },
        { "A", &EditorLayout::snapshotAChip, { 754, 12, 30, 20 } },
        { "B", &EditorLayout::snapshotBChip, { 788, 12, 30, 20 } },
        { "A->B", &EditorLayout::copySnapshotChip, { 822, 12, 44, 20 } },
        { "analyser", &EditorLayout::analyzer, { 0, 44, 880, 284 } },
        { "strip", &EditorLayout::strip, { 0, 328, 880, 68 } },
        { "LEARN", &EditorLayout::learnChip, { 776, 400, 86, 24 } },
        { "DRAWER", &EditorLayout::drawerChip, { 776, 432, 86, 24 } },
        { "BYPASS", &EditorLayout::bypassChip, { 776, 464, 86, 24 } },
        { "OPTIONS", &EditorLayout::optionsChip, { 776, 496, 86, 24 } },
        { "AMOUNT", &EditorLayout::amountKnob, { 18, 406, 126, 108 } },
        { "RANGE", &EditorLayout::rangeKnob, { 148, 406, 86, 108 } },
        { "style", &EditorLayout::styleSwitch, { 242, 420, 148, 80 } },
        { "SPEED", &EditorLayout::speedKnob, { 398, 406, 86, 108 } },
        { "listen", &EditorLayout::listenChips, { 490, 432, 176, 56 } },
        { "OUTPUT", &EditorLayout::outputKnob, { 672, 406, 86, 108 } },
        { "drawer", &EditorLayout::drawerPanel, { 364, 144, 500, 172 } },
        { "inspect card", &EditorLayout::inspectCard, { 16, 112, 330, 200 } },
    });
}

TEST (EditorLayout, LargestSizeKeepsTheScaleAtItsCap)
{
    // Each scaled value is rounded half to even. A snapshot chip is 30 x 1.35 = 40.5, which gives
    // 40, and the inspect card is 330 x 1.35 = 445.5, which gives 446. The card's height stays at
    // 200 px. The strip ends at 1088 - scaled(128) - scaled(16) = 1088 - 173 - 22 = 893.
    const auto l = EditorLayout::compute (1760, 1088);
    EXPECT_EQ (1.35f, l.scale); // 1760 / 1100 = 1.6, capped
    check (l, {
        { "preset chip", &EditorLayout::presetChip, { 718, 15, 324, 30 } },
        { "A", &EditorLayout::snapshotAChip, { 1594, 16, 40, 27 } },
        { "B", &EditorLayout::snapshotBChip, { 1638, 16, 40, 27 } },
        { "A->B", &EditorLayout::copySnapshotChip, { 1682, 16, 59, 27 } },
        { "analyser", &EditorLayout::analyzer, { 0, 59, 1760, 742 } },
        { "strip", &EditorLayout::strip, { 0, 801, 1760, 92 } },
        { "LEARN", &EditorLayout::learnChip, { 1620, 899, 116, 32 } },
        { "DRAWER", &EditorLayout::drawerChip, { 1620, 942, 116, 32 } },
        { "BYPASS", &EditorLayout::bypassChip, { 1620, 985, 116, 32 } },
        { "OPTIONS", &EditorLayout::optionsChip, { 1620, 1028, 116, 32 } },
        { "AMOUNT", &EditorLayout::amountKnob, { 24, 907, 202, 145 } },
        { "RANGE", &EditorLayout::rangeKnob, { 230, 907, 230, 145 } },
        { "style", &EditorLayout::styleSwitch, { 468, 926, 322, 107 } },
        { "SPEED", &EditorLayout::speedKnob, { 798, 907, 230, 145 } },
        { "listen", &EditorLayout::listenChips, { 1034, 942, 326, 75 } },
        { "OUTPUT", &EditorLayout::outputKnob, { 1366, 907, 231, 145 } },
        { "drawer", &EditorLayout::drawerPanel, { 1069, 557, 675, 232 } },
        { "inspect card", &EditorLayout::inspectCard, { 16, 585, 446, 200 } },
    });
}

// The exact halves come from factors of 1.25, and from 0.5 and 2.5 at scale 1; these products are
// exact in float, so they test the tie rule itself. The 1.35 rows check ordinary rounding, for
// example 44 x 1.35 = 59.4, which gives 59.
TEST (EditorLayout, ScaledRoundsHalvesToEven)
{
    struct Case { float s, k; int expected; };
    const Case cases[] {
        { 1.0f, 44.0f, 44 }, { 1.35f, 44.0f, 59 }, { 1.35f, 16.0f, 22 }, { 1.35f, 128.0f, 173 },
        { 1.35f, 68.0f, 92 }, { 1.35f, 172.0f, 232 }, { 1.35f, 330.0f, 446 },
        { 1.25f, 14.0f, 18 },  // 17.5 -> 18 (even)
        { 1.25f, 18.0f, 22 },  // 22.5 -> 22 (even)
        { 1.25f, 22.0f, 28 },  // 27.5 -> 28
        { 1.25f, 26.0f, 32 },  // 32.5 -> 32
        { 1.5f, 1.0f, 2 }, { 1.0f, 0.5f, 0 }, { 1.0f, 2.5f, 2 },
    };
    // `scaled` is static, so it can be checked apart from any layout.
    for (const auto& c : cases)
        EXPECT_EQ (c.expected, EditorLayout::scaled (c.s, c.k)) << c.s << " x " << c.k;
}

TEST (EditorLayout, CardAndDrawerHugTheAnalyserAtEveryScale)
{
    // The widths run from the minimum to the maximum, and include values in between that are not
    // round, so the card and drawer rules hold at every scale and not only at the three tabled
    // sizes.
    for (int w : { 880, 1000, 1100, 1237, 1375, 1500, 1760 })
    {
        // The height keeps the opening 1100:680 ratio using truncating integer arithmetic, and is
        // raised to 540 if it would fall below the minimum height.
        const auto l = EditorLayout::compute (w, 680 * w / 1100 < 540 ? 540 : 680 * w / 1100);
        // The card keeps a fixed 200 px height at every scale, while its width scales.
        EXPECT_EQ (200, l.inspectCard.getHeight()) << w;
        EXPECT_EQ (l.analyzer.getX() + 16, l.inspectCard.getX()) << w;
        // The card is inset 16 px from the analyser's left and bottom edges. The drawer is inset
        // 16 px from the right and 12 px from the bottom.
        EXPECT_EQ (l.analyzer.getBottom() - 16, l.inspectCard.getBottom()) << w;
        EXPECT_EQ (l.analyzer.getRight() - 16, l.drawerPanel.getRight()) << w;
        EXPECT_EQ (l.analyzer.getBottom() - 12, l.drawerPanel.getBottom()) << w;
        // The copy chip's slot ends at the header content's right edge.
        const int inset = EditorLayout::scaled (l.scale, 14.0f);
        // The copy chip is centred in a slot `scaled(44)` wide. Adding half the difference between
        // the slot and the chip, truncated, turns the chip's right edge into the slot's right
        // edge, which must sit at `w - inset`. For example, at 1760: 1682 + 59 + 0 = 1741 = 1760 -
        // 19.
        EXPECT_EQ (w - inset, l.copySnapshotChip.getRight() + (EditorLayout::scaled (l.scale, 44) - l.copySnapshotChip.getWidth()) / 2) << w;
    }
}
} // namespace
