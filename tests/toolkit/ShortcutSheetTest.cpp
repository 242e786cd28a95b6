/*
 * Checks ShortcutSheet, the overlay that dims its parent and shows a ShortcutList in a centred
 * glass panel, together with its ListComponent, which lays out one row per entry under section
 * headers. Layout is checked from numbers: keys text splits into tokens drawn as chips or plain
 * words, tokenWidth and keyColumnWidth size the key column, contentHeight stacks headers and rows,
 * and the panel and viewport follow the sheet's bounds. Painting is checked on snapshots. A real
 * desktop window checks that show brings the sheet to the front with focus, and that Escape or a
 * click outside the panel runs dismiss and onDismiss.
 */
#include "toolkit/GlassPalette.h"
#include "toolkit/ShortcutSheet.h"

#include "MiscTestSupport.h"
#include "tests/support/RepeatIfFocusTaken.h"
#include "tests/support/WindowFocus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using misctest::pump;
using drovel3::ui::ShortcutList;
using drovel3::ui::ShortcutSheet;
using ListComponent = drovel3::ui::ShortcutSheet::ListComponent;
namespace palette = drovel3::glass::palette;

// Sets only the keys text and the section; the fixed description and the empty key presses and
// action do not affect the heights and widths checked here.
ShortcutList::Row row (const char* keys, const char* section)
{
    return { keys, "does something", section, {}, {} };
}

// The table the product's editor shows: the toolkit section and its own rows.
ShortcutList productTable()
{
    // Seven CONTROLS rows, then seventeen WENDREL rows; this 7 + 17 split is what the 24 + 7 * 25
    // + 34 + 17 * 25 + 4 height in later cases counts.
    ShortcutList list;
    list.addControlsSection (false);
    list.currentSection = "WENDREL";
    list.add ({}, "Drag band", "Move both edges, the band's width kept", {});
    list.add ({}, "Drag band edge", "Move that edge alone", {});
    list.add ({}, "Click band", "Show exact LOW / HIGH fields (Hz or kHz)", {});
    list.add ({}, "Band Left / Right", "Move selected edge or body; Shift = fine", {});
    list.add ({}, "Band Enter / Escape", "Type selected edge / close band values", {});
    list.add ({}, "SHIFT + drag band", "Fine, 0.25x (band and edges)", {});
    list.add ({}, "Wheel over band", "Widen / narrow around the centre; SHIFT = fine", {});
    list.add ({}, "Double-click band", "Reset the band to 4.5k / 10k", {});
    list.add ({}, "Click an ess", "Freeze its inspect card", {});
    // addKey rows take their keys text from ShortcutList::keyText, so these rows read 1, 2, 3, D,
    // L, B and ESC.
    list.addKey (juce::KeyPress ('1'), "Listen Band (the same key again returns to off)", {});
    list.addKey (juce::KeyPress ('2'), "Listen Voice (the same key again returns to off)", {});
    list.addKey (juce::KeyPress ('3'), "Listen Removed (the same key again returns to off)", {});
    list.addKey (juce::KeyPress ('d'), "Show or hide the drawer", {});
    list.addKey (juce::KeyPress ('l'), "LEARN: place the band from the last seconds", {});
    list.addKey (juce::KeyPress ('b'), "Toggle bypass", {});
    list.addKey (juce::KeyPress (juce::KeyPress::escapeKey), "Close the inspect card, the drawer or this sheet", {});
    list.add ({}, "?", "Open this shortcut sheet", {});
    return list;
}

TEST (ShortcutSheet, KeyTokensAndTheirKinds)
{
    struct Case { const char* keys; juce::StringArray tokens; juce::Array<bool> chips; };
    // Tokens split at single spaces, so a double space leaves an empty token and an empty string
    // gives one empty token; neither is a chip. '+' stays a plain word, while '?', '/' and digits
    // become chips.
    const Case cases[] = {
        { "SHIFT + drag", { "SHIFT", "+", "drag" }, { true, false, false } },
        { "ARROWS", { "ARROWS" }, { true } },
        { "Double-click", { "Double-click" }, { false } },
        { "?", { "?" }, { true } },
        { "CTRL SHIFT Z", { "CTRL", "SHIFT", "Z" }, { true, true, true } },
        { "1", { "1" }, { true } },
        { "", { "" }, { false } },
        { "A  b", { "A", "", "b" }, { true, false, false } },
        { "Band Left / Right", { "Band", "Left", "/", "Right" }, { false, false, true, false } },
    };
    for (const auto& c : cases)
    {
        const auto tokens = ListComponent::splitKeyTokens (c.keys);
        ASSERT_EQ (tokens, c.tokens) << c.keys;
        // c.chips holds one entry per expected token; the ASSERT above ends a case before a length
        // mismatch could index past it.
        for (int i = 0; i < tokens.size(); ++i)
            EXPECT_EQ (ListComponent::isKeyChip (tokens[i]), c.chips[i]) << c.keys << " token " << i;
    }

    // A chip is its caption in the kerned bold font plus 12; a plain word is its width alone.
    const auto chipFont = drovel3::glass::makeFont (9.5f, true).withExtraKerningFactor (0.08f);
    const auto plainFont = drovel3::glass::makeFont (11.5f, false);
    EXPECT_FLOAT_EQ (ListComponent::tokenWidth ("SHIFT"), chipFont.getStringWidthFloat ("SHIFT") + 12.0f);
    EXPECT_FLOAT_EQ (ListComponent::tokenWidth ("drag"), plainFont.getStringWidthFloat ("drag"));
    EXPECT_FLOAT_EQ (ListComponent::tokenWidth ("+"), plainFont.getStringWidthFloat ("+"));
    EXPECT_FLOAT_EQ (ListComponent::tokenWidth (""), 0.0f);
}

TEST (ShortcutSheet, ContentHeightCountsHeadersAndRows)
{
    struct Case { std::vector<ShortcutList::Row> rows; int height; };
    // Header heights: 24 for a section that opens the list and 34 for each later change of
    // section. No header appears while the section stays the same or when the first section is
    // empty. Every row is 25 and the list ends with 4. The last case shows that a returning
    // section (S, T, S) gets a second header.
    const Case cases[] = {
        { {}, 4 },
        { { row ("A", "") }, 29 },                                    // no header for an empty first section
        { { row ("A", ""), row ("B", "S") }, 25 + 34 + 25 + 4 },
        { { row ("A", "S"), row ("B", "S"), row ("C", "T") }, 24 + 25 + 25 + 34 + 25 + 4 },
        { { row ("A", "S"), row ("B", "T"), row ("C", "S") }, 24 + 25 + 34 + 25 + 34 + 25 + 4 },
    };
    for (const auto& c : cases)
    {
        ListComponent list;
        list.rows = c.rows;
        EXPECT_EQ (list.contentHeight(), c.height) << c.rows.size() << " rows";
    }

    ListComponent product;
    product.rows = productTable().rows;
    // One opening CONTROLS header, its 7 rows, the WENDREL header, 17 rows and the closing 4 add
    // up to 662.
    EXPECT_EQ (product.contentHeight(), 24 + 7 * 25 + 34 + 17 * 25 + 4);
}

TEST (ShortcutSheet, PanelAndListLayout)
{
    const auto table = productTable();
    const int productContent = 24 + 7 * 25 + 34 + 17 * 25 + 4; // 662

    struct Case
    {
        int w, h;
        bool withRows;
        juce::Rectangle<int> panel;
    };
    // Panel width is W - 60 held between 280 and 620. Height is content + 72, capped at (int) (0.8
    // * H) and at least 97 in every case here. Both are centred, so a small sheet is overhung.
    // Example: 1100 x 680 with rows gives min (734, 544) = 544 high at y = (680 - 544) / 2 = 68,
    // and 200 x 90 gives x = (200 - 280) / 2 = -40.
    const Case cases[] = {
        { 800, 600, false, { 90, 251, 620, 97 } },         // empty: 97 high, 620 wide
        { 1100, 680, true, { 240, 68, 620, 544 } },        // 0.8 H = 544 < 662 + 72
        { 1100, 2000, true, { 240, 633, 620, productContent + 72 } },
        { 330, 600, false, { 25, 251, 280, 97 } },          // W - 60 = 270 < 280
        { 200, 90, false, { -40, -3, 280, 97 } },           // overhangs a small sheet
        { 700, 101, true, { 40, 2, 620, 97 } },             // (int) 80.8 = 80 < 97
    };

    for (const auto& c : cases)
    {
        ShortcutSheet sheet;
        if (c.withRows)
            sheet.getList().rows = table.rows;
        sheet.setBounds (0, 0, c.w, c.h);

        const auto panel = sheet.getPanelBounds();
        EXPECT_EQ (panel, c.panel) << c.w << "x" << c.h;
        const auto vp = sheet.getViewport().getBounds();
        // The viewport sits 22 in from each side, 40 below the panel's top and 32 above its
        // bottom; its width is floored at 0 for a panel narrower than 44.
        EXPECT_EQ (vp, juce::Rectangle<int> (panel.getX() + 22, panel.getY() + 40,
                                             std::max (0, panel.getWidth() - 44), panel.getHeight() - 72));
        auto& list = sheet.getList();
        // The list is 10 narrower than the viewport but at least 50 wide. It is as tall as its
        // contentHeight whatever the panel's height, so the viewport scrolls it.
        EXPECT_EQ (list.getWidth(), std::max (50, vp.getWidth() - 10));
        EXPECT_EQ (list.getHeight(), c.withRows ? productContent : 4);
    }
}

TEST (ShortcutSheet, KeyColumnWidthFitsTheWidestKeysWithinLimits)
{
    // These lambdas repeat tokenWidth: chips use 9.5 bold with 0.08 extra kerning plus 12, and
    // plain words use 11.5 regular; each token is followed by a 4 gap.
    const auto chip = [] (const char* t)
    { return drovel3::glass::makeFont (9.5f, true).withExtraKerningFactor (0.08f).getStringWidthFloat (t) + 12.0f; };
    const auto plain = [] (const char* t) { return drovel3::glass::makeFont (11.5f, false).getStringWidthFloat (t); };

    // "Band Enter / Escape" in words and chips, widened on purpose past 110.
    const float wide = plain ("Wheel") + 4 + plain ("over") + 4 + plain ("the") + 4 + plain ("band")
                     + 4 + chip ("SHIFT") + 4 + plain ("+") + 4 + plain ("wheel") + 4;
    // These bounds keep the case meaningful: at or under 110 the lower limit would win, at or over
    // 240 the upper, and the expected value would no longer come from the sum.
    ASSERT_GT (wide, 110.0f);
    ASSERT_LT (wide, 240.0f);

    struct Case { std::vector<ShortcutList::Row> rows; int width; };
    // keyColumnWidth is the widest row's token sum rounded up and held between 110 and 240; it is
    // computed when setBounds lays the sheet out.
    const Case cases[] = {
        { {}, 110 },
        { { row ("A", "") }, 110 },
        { { row ("A", ""), row ("Wheel over the band SHIFT + wheel", "") }, (int) std::ceil (wide) },
        { { row ("VERYLONGCHIPNAME ANOTHERLONGCHIP AND ANOTHER ONE MORE", "") }, 240 },
    };
    for (const auto& c : cases)
    {
        ShortcutSheet sheet;
        sheet.getList().rows = c.rows;
        sheet.setBounds (0, 0, 800, 600);
        EXPECT_EQ (sheet.getList().keyColumnWidth, c.width);
    }
}

TEST (ShortcutSheet, FixedTextsAndScrollBar)
{
    ShortcutSheet sheet;
    EXPECT_EQ (sheet.getTitle(), "Keyboard shortcuts");
    EXPECT_EQ (sheet.getDescription(), "The plugin's shortcut and gesture guide");
    EXPECT_EQ (sheet.getTooltip(), juce::String (juce::CharPointer_UTF8 (
        "KEYBOARD SHORTCUTS \xe2\x80\x94 gesture and key guide; Esc or click outside closes")));
    EXPECT_TRUE (sheet.getWantsKeyboardFocus());
    // Before any bounds are set the sheet is hidden, the key column has its starting 150, and the
    // panel is empty.
    EXPECT_FALSE (sheet.isVisible());
    EXPECT_EQ (sheet.getList().keyColumnWidth, 150);
    EXPECT_TRUE (sheet.getPanelBounds().isEmpty());

    auto& vp = sheet.getViewport();
    EXPECT_TRUE (vp.isVisible());
    EXPECT_EQ (vp.getViewedComponent(), &sheet.getList());
    EXPECT_EQ (vp.getScrollBarThickness(), 8);
    EXPECT_TRUE (vp.isVerticalScrollBarShown());
    EXPECT_FALSE (vp.isHorizontalScrollBarShown());
    auto& bar = vp.getVerticalScrollBar();
    EXPECT_EQ (bar.findColour (juce::ScrollBar::thumbColourId), palette::dim);
    EXPECT_EQ (bar.findColour (juce::ScrollBar::trackColourId), palette::transparent);
    EXPECT_EQ (bar.findColour (juce::ScrollBar::backgroundColourId), palette::transparent);
}

TEST (ShortcutSheet, PaintsDimmingPanelAndKeyChips)
{
    ShortcutList table;
    table.addControlsSection (false);
    ShortcutSheet sheet;
    sheet.getList().rows = table.rows;
    sheet.setBounds (0, 0, 800, 600);
    sheet.setVisible (true);

    const auto image = sheet.createComponentSnapshot (sheet.getLocalBounds(), true, 1.0f);
    // Outside the panel and its shadow: the dimming alone.
    EXPECT_EQ (image.getPixelAt (3, 3).getARGB(), 0x8c000000u);

    // Inside the panel, clear of text: between the gradient's two ends.
    const auto panel = sheet.getPanelBounds();
    // Ten pixels in from the panel's left edge lies in the margin left of the viewport, which
    // starts 22 in, away from any text.
    const auto inside = image.getPixelAt (panel.getX() + 10, panel.getCentreY());
    EXPECT_GE (inside.getAlpha(), 0xfb);
    EXPECT_LE (inside.getRed(), 0x1f);
    EXPECT_GE (inside.getRed(), 0x0b);

    // The "ARROWS" chip of the last row: its body is `panel`, clear of the caption.
    const auto listPos = sheet.getViewport().getPosition();
    // Top of the seventh row: the CONTROLS header of 24 plus six rows of 25 gives 174, and 12
    // below that is near the row's middle.
    const int rowTop = 24 + 6 * 25;
    EXPECT_EQ (image.getPixelAt (listPos.x + 2, listPos.y + rowTop + 12).getARGB(), palette::panel.getARGB());
    // Left of the description column nothing is drawn past the chips: the panel shows.
    const int descX = listPos.x + sheet.getList().keyColumnWidth + 14;
    // The glass gradient there is not palette::panel, so the inequality shows that the ARROWS chip
    // ends before the description column.
    EXPECT_NE (image.getPixelAt (descX - 2, listPos.y + rowTop + 12).getARGB(), palette::panel.getARGB());
}

// A window standing in for an editor.
class HostWindow : public juce::Component
{
public:
    // A real temporary desktop window holding the hidden sheet, so focus, key handling through the
    // peer and mouse events take the same path as in an editor.
    HostWindow()
    {
        setOpaque (true);
        setSize (1100, 680);
        addChildComponent (sheet);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
        toFront (true);
    }
    ~HostWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (palette::base); }

    // Sends a move, a left-button press and a release at p through the peer, each a millisecond
    // apart, so they arrive as one ordered click at that point.
    void click (juce::Point<float> p)
    {
        auto* peer = getPeer();
        const auto now = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, {}, 0.0f, 0.0f, now - 2);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p,
                                juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, now - 1);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, {}, 0.0f, 0.0f, now);
    }

    ShortcutSheet sheet;
};

TEST (ShortcutSheet, ShowsInARealWindowAndClosesOnEscapeOrAClickOutside)
{
    // Escape reaches the sheet only while its window holds the focus.
    wendrel::test::repeatIfFocusTaken ([]
    {
        // Everything is built inside the repeated block, so each retry starts from a new window
        // and a zero dismiss count.
        HostWindow window;
        ASSERT_TRUE (wendrel::test::focusWindow (window));
        int dismissed = 0;
        window.sheet.onDismiss = [&] { ++dismissed; };

        const auto table = productTable();
        // show copies the table's rows into the list, fills the parent, and makes the sheet the
        // last child with keyboard focus, as the checks below show.
        window.sheet.show (table);
        pump();
        EXPECT_TRUE (window.sheet.isShowing());
        EXPECT_EQ (window.sheet.getBounds(), window.getLocalBounds());
        EXPECT_EQ (window.sheet.getList().rows.size(), table.rows.size());
        EXPECT_EQ (window.getIndexOfChildComponent (&window.sheet), window.getNumChildComponents() - 1);

        // Escape with a modifier is left to others.
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        ASSERT_TRUE (window.sheet.hasKeyboardFocus (false));
        // Shift+Escape goes through the peer and is not consumed; Ctrl+Escape and a plain x are
        // refused by keyPressed itself, and none of them dismisses the sheet.
        EXPECT_FALSE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey,
                                                            juce::ModifierKeys (juce::ModifierKeys::shiftModifier), 0)));
        EXPECT_FALSE (window.sheet.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey,
                                                               juce::ModifierKeys (juce::ModifierKeys::ctrlModifier), 0)));
        EXPECT_FALSE (window.sheet.keyPressed (juce::KeyPress ('x')));
        EXPECT_TRUE (window.sheet.isVisible());
        EXPECT_EQ (dismissed, 0);

        // Escape through the window's key handling when the sheet holds the focus.
        EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_FALSE (window.sheet.isVisible());
        EXPECT_EQ (dismissed, 1);

        // Clicks: inside the panel nothing happens; on its right or bottom edge, or
        // anywhere outside, the sheet closes.
        const auto panel = window.sheet.getPanelBounds().toFloat();
        struct Click { juce::Point<float> at; bool closes; };
        const Click clicks[] = {
            { panel.getCentre(), false },
            { panel.getTopLeft(), false },
            { { panel.getRight() - 0.5f, panel.getBottom() - 0.5f }, false },
            { { panel.getRight(), panel.getCentreY() }, true },
            { { panel.getCentreX(), panel.getBottom() }, true },
            { { 5.0f, 5.0f }, true },
            { { panel.getX() - 1.0f, panel.getY() }, true },
        };
        // Each click starts from a freshly shown sheet and compares dismissed with its value just
        // before, so each case stands alone.
        for (const auto& c : clicks)
        {
            window.sheet.show (table);
            pump();
            const int before = dismissed;
            window.click (c.at);
            pump();
            EXPECT_EQ (! window.sheet.isVisible(), c.closes) << c.at.toString();
            EXPECT_EQ (dismissed, before + (c.closes ? 1 : 0)) << c.at.toString();
        }

        // Dismissing a hidden sheet hides it again and runs the callback again.
        window.sheet.setVisible (false);
        const int before = dismissed;
        window.sheet.dismiss();
        EXPECT_EQ (dismissed, before + 1);

        // The sheet follows its parent's size.
        window.setSize (900, 500);
        EXPECT_EQ (window.sheet.getBounds(), juce::Rectangle<int> (0, 0, 900, 500));
    });
}

TEST (ShortcutSheet, OnDismissMayDeleteTheSheet)
{
    juce::Component parent;
    parent.setSize (600, 400);
    // onDismiss here destroys the sheet, so dismiss must not touch it after the callback; the
    // empty parent shows the deleted sheet also left its parent.
    auto sheet = std::make_unique<ShortcutSheet>();
    parent.addChildComponent (*sheet);
    bool ran = false;
    sheet->onDismiss = [&] { ran = true; sheet.reset(); };
    // Taken before the call, since sheet becomes null inside onDismiss.
    ShortcutSheet* raw = sheet.get();
    raw->dismiss();
    EXPECT_TRUE (ran);
    EXPECT_EQ (sheet, nullptr);
    EXPECT_EQ (parent.getNumChildComponents(), 0);
}

TEST (ShortcutSheet, RendersToPng)
{
    juce::Component editor;
    editor.setSize (1100, 680);
    ShortcutSheet sheet;
    editor.addChildComponent (sheet);
    // No window here: the sheet is only painted into an image, which is saved as a PNG for
    // viewing.
    sheet.show (productTable());

    juce::Image image (juce::Image::ARGB, 1100, 680, true);
    {
        juce::Graphics g (image);
        g.fillAll (palette::base);
        g.setColour (palette::panelHi);
        for (int i = 0; i < 6; ++i)
            g.fillRoundedRectangle ((float) (40 + i * 170), 60.0f, 140.0f, 140.0f, 70.0f);
        g.setColour (palette::text);
        g.setFont (drovel3::glass::makeFont (20.0f, true));
        g.drawText ("editor content underneath", 0, 560, 1100, 40, juce::Justification::centred);
        sheet.paintEntireComponent (g, true);
    }

    const auto file = misctest::savePng (image, "shortcut_sheet.png");
    ASSERT_TRUE (file.existsAsFile());

    // Outside the panel the editor shows through the dimming veil (black at 0x8c):
    // panelHi's red 0x24 becomes about 0x10. Inside, just below the panel's top edge,
    // the glass gradient starts near 0x1f.
    const auto panel = sheet.getPanelBounds();
    const juce::Point<int> circle (110, 130);
    // The 40 margin keeps the sampled point clear of the panel's shadow as well.
    ASSERT_FALSE (panel.expanded (40).contains (circle));
    // 0x24 * (255 - 0x8c) / 255 is 36 * 115 / 255 = 16, the circle's red under the dimming, with 3
    // of slack for rounding.
    EXPECT_NEAR ((int) image.getPixelAt (circle.x, circle.y).getRed(), 0x24 * (255 - 0x8c) / 255, 3);
    EXPECT_NEAR ((int) image.getPixelAt (panel.getX() + 12, panel.getY() + 6).getRed(), 0x1f, 4);
}
} // namespace
