/*
 * Checks the glass tooltip and the host that owns it. GlassTooltipLookAndFeel lays a tip out with
 * a bold, bright title before the first spaced em dash, sizes a box around that layout, places it
 * beside the pointer inside an area, and draws it. TooltipHost puts a GlassTooltipWindow in the
 * editor while tooltips are on, and adds OPTIONS menu items whose actions write the settings.
 * Settings live in a sandboxed home, so each case starts with no file or with what it writes;
 * hosts alive at the same time share one settings object.
 */
#include "toolkit/GlassPalette.h"
#include "toolkit/GlassTooltip.h"
#include "toolkit/TooltipHost.h"

#include "MiscTestSupport.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/RepeatIfFocusTaken.h"
#include "tests/support/SettingsSandbox.h"
#include "tests/support/WindowFocus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace
{
using misctest::pump;
using drovel3::ui::GlassTooltipLookAndFeel;
using drovel3::ui::GlassTooltipWindow;
using drovel3::ui::TooltipHost;
using drovel3::ui::detail::SharedSettingsFile;
namespace palette = drovel3::glass::palette;

// Built from UTF-8 so the dash is a single character, which the title rule below counts around.
const juce::String emDash (juce::CharPointer_UTF8 ("\xe2\x80\x94"));
// Its title, BAND EDGE, is the 9 characters expected as boldChars below.
const juce::String bandEdgeTip = "BAND EDGE " + emDash
                               + " drag to move this edge of the detection band; Shift = fine, double-click resets";

using TemporaryHome = wendrel::test::SettingsSandbox;

// What the editor does when it builds its host.
std::unique_ptr<TooltipHost> makeHost (juce::Component& editor)
{
    // 700 is the show delay in milliseconds that getDelayMs reports; enabling from the stored
    // showTooltips either creates the window or leaves it out.
    auto host = std::make_unique<TooltipHost> (editor, 700);
    host->setTooltipsEnabled (host->getSettings()->getBool ("showTooltips"));
    return host;
}

struct MenuEntry
{
    juce::String text;
    bool header, enabled, ticked;
    std::function<void()> action;
};

// Flattens a menu's items in order, headers included, so tests can index them and call each item's
// action directly without showing the menu.
std::vector<MenuEntry> entries (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> out;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        out.push_back ({ item.text, item.isSectionHeader, item.isEnabled, item.isTicked, item.action });
    }
    return out;
}

// Builds the menu in the editor's order: index 0 the OPTIONS header, 1 Show tooltips, 2 Check for
// updates, 3 the shortcuts item.
juce::PopupMenu optionsMenu (TooltipHost& host, std::function<void()> shortcuts = [] {})
{
    juce::PopupMenu menu;
    host.addOptionsSection (menu);
    host.addShortcutsItem (menu, std::move (shortcuts));
    return menu;
}

//==============================================================================
TEST (GlassTooltip, TitleBeforeTheSeparatorIsBoldAndBright)
{
    const auto title = [] (int length) { return juce::String::repeatedString ("T", length); };
    struct Case { juce::String text; int boldChars; };
    // A title is 1 to 47 characters followed by space, em dash, space. Only the first such
    // separator counts, and a hyphen or an unspaced dash gives no title.
    const Case cases[] = {
        { bandEdgeTip, 9 },
        { "A" + juce::String (" ") + emDash + " b", 1 },
        { title (47) + " " + emDash + " rest", 47 },
        { title (48) + " " + emDash + " rest", 0 },
        { " " + emDash + " starts with the separator", 0 },
        { "no separator at all", 0 },
        { "TIGHT" + emDash + "dash without spaces", 0 },
        { "X - hyphen, not the dash", 0 },
        { "ONE " + emDash + " two " + emDash + " three", 3 },
    };

    for (const auto& c : cases)
    {
        const auto layout = GlassTooltipLookAndFeel::layoutTooltip (c.text, 316.0f);
        // boldGlyphChars ends as the furthest end of any bold run, so it equals boldChars only if
        // the bold part covers the whole title and stops there.
        int boldGlyphChars = 0, runs = 0;
        for (const auto& line : layout)
        {
            for (const auto* run : line.runs)
            {
                ++runs;
                const bool bold = run->font.isBold();
                const bool inTitle = run->stringRange.getStart() < c.boldChars;
                EXPECT_EQ (bold, inTitle) << c.text;
                EXPECT_FLOAT_EQ (run->font.getHeight(), 13.0f);
                EXPECT_EQ (run->colour, inTitle ? palette::textBright : palette::text) << c.text;
                if (bold)
                    boldGlyphChars = juce::jmax (boldGlyphChars, run->stringRange.getEnd());
            }
        }
        EXPECT_GT (runs, 0);
        EXPECT_EQ (boldGlyphChars, c.boldChars) << c.text;
    }
}

TEST (GlassTooltip, LayoutWrapsWithinTheWidth)
{
    // 316 is the wrap width: the band edge tip needs at least two lines within it, while a single
    // short word stays one line under 60 wide.
    const auto layout = GlassTooltipLookAndFeel::layoutTooltip (bandEdgeTip, 316.0f);
    EXPECT_LE (layout.getWidth(), 316.0f);
    EXPECT_GE (layout.getNumLines(), 2);

    const auto single = GlassTooltipLookAndFeel::layoutTooltip ("Short", 316.0f);
    EXPECT_EQ (single.getNumLines(), 1);
    EXPECT_LT (single.getWidth(), 60.0f);
}

TEST (GlassTooltip, DrawingKeepsTheLineBreaksTheBoxWasMeasuredWith)
{
    // Random tips from fixed words; the box must hold exactly the measured lines.
    GlassTooltipLookAndFeel lf;
    // A fixed seed makes the 400 tips the same on every run, so a failing tip can be reproduced
    // from the streamed text.
    juce::Random random (20261212);
    const char* words[] = { "drag", "the", "band", "edge", "Shift", "=", "fine;", "double-click", "resets",
                            "LISTEN", "a", "Removed", "wheel", "steps", "x", "mmmm", "iiii", "WWW" };
    for (int t = 0; t < 400; ++t)
    {
        juce::String tip;
        const int n = 2 + random.nextInt (40);
        for (int i = 0; i < n; ++i)
            tip << (i > 0 ? " " : "") << words[random.nextInt (juce::numElementsInArray (words))];

        const auto measured = GlassTooltipLookAndFeel::layoutTooltip (tip, 316.0f);
        // getTooltipBounds measures at width 316, and textWidthForBox turns the box width back
        // into a text width. If the lines differ, a tip measured as N lines could wrap into N + 1
        // when drawn and overflow its box.
        const auto box = lf.getTooltipBounds (tip, { 10, 10 }, { 0, 0, 2000, 2000 });
        const auto drawn = GlassTooltipLookAndFeel::layoutTooltip (tip, GlassTooltipLookAndFeel::textWidthForBox (box.getWidth()));
        ASSERT_EQ (drawn.getNumLines(), measured.getNumLines()) << tip;
        // 18 is the box's vertical padding, the same one added as h = height + 18 in the placement
        // case.
        EXPECT_LE (drawn.getHeight(), (float) box.getHeight() - 18.0f) << tip;
    }
    // A box narrower than its padding gives a text width of 0 rather than a negative one.
    EXPECT_EQ (GlassTooltipLookAndFeel::textWidthForBox (10), 0.0f);
}

TEST (GlassTooltip, PlacementBesideThePointerWithinTheArea)
{
    GlassTooltipLookAndFeel lf;
    const juce::String tip = "SHORT " + emDash + " tip";
    const auto layout = GlassTooltipLookAndFeel::layoutTooltip (tip, 316.0f);
    // The box is the layout rounded up, plus 24 across and 18 down.
    const int w = (int) std::ceil (layout.getWidth()) + 24;
    const int h = (int) std::ceil (layout.getHeight()) + 18;

    struct Case { juce::Point<int> p; juce::Rectangle<int> area; juce::Rectangle<int> expected; };
    const juce::Rectangle<int> a (0, 0, 800, 600);
    const juce::Rectangle<int> b (100, 100, 400, 300); // middle at (300, 250)
    // In the left half (middle included) the box starts 18 right of the pointer; otherwise it ends
    // 12 left of it. In the upper half it starts 22 below; otherwise it ends 8 above. Then it is
    // kept inside the area. Example: (100, 100) in 800 x 600 gives (118, 122).
    const Case cases[] = {
        { { 100, 100 }, a, { 118, 122, w, h } },
        { { 400, 300 }, a, { 418, 322, w, h } },                   // exactly the middle: right and below
        { { 401, 300 }, a, { 401 - w - 12, 322, w, h } },          // right half: to the left
        { { 400, 301 }, a, { 418, 301 - h - 8, w, h } },           // lower half: above
        { { 700, 500 }, a, { 700 - w - 12, 500 - h - 8, w, h } },
        { { 300, 250 }, b, { 318, 272, w, h } },
        { { 301, 251 }, b, { 301 - w - 12, 251 - h - 8, w, h } },
        { { 5, 590 }, a, { 23, 590 - h - 8, w, h } },
        { { 780, 5 }, a, { 780 - w - 12, 27, w, h } },
        { { 795, 598 }, { 0, 0, 800, 600 }, { 795 - w - 12, 598 - h - 8, w, h } },
        { { 120, 110 }, b, { 138, 132, w, h } },
        // Pushed back inside: pointer near the left edge of an area that starts at 100.
        { { 100, 390 }, b, { 118, 390 - h - 8, w, h } },
        { { 499, 101 }, { 100, 100, 400, 300 }, { 499 - w - 12, 123, w, h } },
    };
    for (const auto& c : cases)
    {
        const auto expected = c.expected.constrainedWithin (c.area);
        EXPECT_EQ (lf.getTooltipBounds (tip, c.p, c.area), expected) << c.p.toString() << " in " << c.area.toString();
        EXPECT_TRUE (c.area.contains (lf.getTooltipBounds (tip, c.p, c.area)));
    }

    // Moved inside when it would hang out.
    const juce::Rectangle<int> narrow (0, 0, 800, 60);
    // At y 40 of a 60-high area the pointer is in the lower half, so the box goes above at 40 - h
    // - 8 and is pushed to 0 if that is negative.
    EXPECT_EQ (lf.getTooltipBounds (tip, { 10, 40 }, narrow).getY(), juce::jmax (0, 40 - h - 8));

    // Larger than the area: cut to the area and placed at its top-left corner.
    const juce::Rectangle<int> tiny (50, 40, 100, 30);
    // The long tip's box is larger than tiny, so it comes back as tiny itself wherever the pointer
    // is.
    EXPECT_EQ (lf.getTooltipBounds (bandEdgeTip, { 60, 45 }, tiny), tiny);
    EXPECT_EQ (lf.getTooltipBounds (bandEdgeTip, { 140, 65 }, tiny), tiny);
}

TEST (GlassTooltip, DrawsARoundedGlassBox)
{
    GlassTooltipLookAndFeel lf;
    const int w = 240, h = 60;
    juce::Image image (juce::Image::ARGB, w, h, true);
    {
        juce::Graphics g (image);
        // drawTooltip fills the whole w x h it is given, so the corner and edge pixels below fall
        // on the box's outline.
        lf.drawTooltip (g, "TIP " + emDash + " text", w, h);
    }

    // The rounded corner stays clear.
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 0x30);
    EXPECT_LT (image.getPixelAt (w - 1, h - 1).getAlpha(), 0x30);

    // Left of the text: the gradient, from 0x1f2126 at the top towards 0x0b0d11.
    const auto upper = image.getPixelAt (6, 8);
    const auto lower = image.getPixelAt (6, h - 8);
    EXPECT_GE (upper.getAlpha(), 0xf8);
    EXPECT_GE (lower.getAlpha(), 0xf8);
    EXPECT_GT (upper.getRed(), lower.getRed());
    EXPECT_LE (upper.getRed(), 0x1f);
    EXPECT_GE (lower.getRed(), 0x0b);

    // The rim along the left edge, in the middle.
    const auto rim = image.getPixelAt (0, h / 2);
    // The tolerances allow for anti-aliasing along the edge at x 0.
    EXPECT_NEAR ((int) rim.getRed(), 0x27, 10);
    EXPECT_NEAR ((int) rim.getBlue(), 0x35, 12);

    // The bold title is drawn in bright text.
    int brightest = 0;
    // Scans the first text line, just inside the 12 left padding, for the brightest red.
    for (int x = 12; x < 40; ++x)
        for (int y = 9; y < 30; ++y)
            brightest = juce::jmax (brightest, (int) image.getPixelAt (x, y).getRed());
    EXPECT_GT (brightest, 0xd0);
}

//==============================================================================
TEST (TooltipHost, WithoutASettingsFileTooltipsAreOnAndUpdatesTicked)
{
    // The sandbox starts with no settings file, so defaults apply: tooltips on and Check for
    // updates ticked.
    TemporaryHome home;
    juce::Component editor;
    editor.setSize (600, 400);
    auto host = makeHost (editor);

    ASSERT_TRUE (host->areTooltipsEnabled());
    auto* window = host->getWindow();
    EXPECT_EQ (window->getParentComponent(), &editor);
    EXPECT_EQ (window->getDelayMs(), 700);
    {
        TooltipHost quicker (editor, 250); // the delay is the owner's, not a constant
        quicker.setTooltipsEnabled (true);
        EXPECT_EQ (quicker.getWindow()->getDelayMs(), 250);
    }
    EXPECT_FALSE (window->isVisible());
    EXPECT_FALSE (window->isOpaque());
    EXPECT_NE (dynamic_cast<GlassTooltipLookAndFeel*> (&window->getLookAndFeel()), nullptr);

    int shortcutRuns = 0;
    const auto menu = entries (optionsMenu (*host, [&] { ++shortcutRuns; }));
    ASSERT_EQ (menu.size(), 4u);
    EXPECT_EQ (menu[0].text, "OPTIONS");
    EXPECT_TRUE (menu[0].header);
    EXPECT_EQ (menu[1].text, "Show tooltips");
    EXPECT_TRUE (menu[1].enabled && menu[1].ticked && ! menu[1].header);
    EXPECT_EQ (menu[2].text, "Check for updates");
    EXPECT_TRUE (menu[2].enabled && menu[2].ticked && ! menu[2].header);
    EXPECT_EQ (menu[3].text, juce::String (juce::CharPointer_UTF8 ("Keyboard shortcuts\xe2\x80\xa6")));
    EXPECT_EQ (menu[3].text.length(), 19); // one ellipsis character
    EXPECT_TRUE (menu[3].enabled && ! menu[3].ticked);

    menu[3].action();
    EXPECT_EQ (shortcutRuns, 1);
    EXPECT_FALSE (home.getSettingsFile().exists()); // reading and building the menu writes nothing
}

TEST (TooltipHost, ShowTooltipsTogglesTheWindowAndIsRememberedForTheNextEditor)
{
    TemporaryHome home;
    {
        juce::Component editor;
        auto host = makeHost (editor);
        ASSERT_TRUE (host->areTooltipsEnabled());

        // Item 1's action flips the setting, removes the window from the editor and writes the
        // file straight away.
        entries (optionsMenu (*host))[1].action();
        EXPECT_FALSE (host->areTooltipsEnabled());
        EXPECT_EQ (editor.getNumChildComponents(), 0);
        EXPECT_EQ (home.readStored ("showTooltips"), "0"); // saved at once

        // The menu now shows it unticked; choosing it again turns tooltips back on.
        const auto menu = entries (optionsMenu (*host));
        EXPECT_FALSE (menu[1].ticked);
        menu[1].action();
        EXPECT_TRUE (host->areTooltipsEnabled());
        EXPECT_EQ (home.readStored ("showTooltips"), "1");

        entries (optionsMenu (*host))[1].action();
        EXPECT_EQ (home.readStored ("showTooltips"), "0");
    }

    // A new editor, after the old one and its hold on the settings are gone.
    juce::Component editor;
    // This host reads the saved 0, so it starts with no window at all.
    auto host = makeHost (editor);
    EXPECT_FALSE (host->areTooltipsEnabled());
    EXPECT_EQ (host->getWindow(), nullptr);
}

TEST (TooltipHost, CheckForUpdatesWritesTheOppositeOfTheTickShown)
{
    TemporaryHome home;
    juce::Component editor;
    auto host = makeHost (editor);

    // Each action captures the tick its menu showed when built and writes the opposite, so stale,
    // built before any change, writes 0 at the end even though the setting is 1 by then.
    const auto first = entries (optionsMenu (*host));
    const auto stale = entries (optionsMenu (*host)); // built before any change
    ASSERT_TRUE (first[2].ticked);
    first[2].action();
    EXPECT_EQ (home.readStored ("checkForUpdates"), "0");
    EXPECT_FALSE (host->getSettings()->getBool ("checkForUpdates"));
    EXPECT_TRUE (host->areTooltipsEnabled()); // nothing else changes

    const auto second = entries (optionsMenu (*host));
    EXPECT_FALSE (second[2].ticked);
    second[2].action();
    EXPECT_EQ (home.readStored ("checkForUpdates"), "1");

    stale[2].action(); // still the opposite of what that menu showed
    EXPECT_EQ (home.readStored ("checkForUpdates"), "0");
}

TEST (TooltipHost, StoredSettingsAreReadWhenTheEditorIsBuilt)
{
    TemporaryHome home;
    home.writeSettings ({ { "showTooltips", "0" } });
    juce::Component editor;
    auto host = makeHost (editor);
    EXPECT_FALSE (host->areTooltipsEnabled());

    // Enabling while on keeps the same window, and disabling twice leaves none, so repeated calls
    // change nothing.
    host->setTooltipsEnabled (true);
    auto* window = host->getWindow();
    host->setTooltipsEnabled (true); // on while on: the same window
    EXPECT_EQ (host->getWindow(), window);
    host->setTooltipsEnabled (false);
    host->setTooltipsEnabled (false);
    EXPECT_EQ (host->getWindow(), nullptr);
}

TEST (TooltipHost, EditorsShareOneSettingsObjectUntilTheLastLetsGo)
{
    TemporaryHome home;
    juce::Component a, b;
    auto hostA = makeHost (a);
    auto hostB = makeHost (b);
    // getSettings hands out a shared pointer, and two hosts alive together get the same object.
    EXPECT_EQ (hostA->getSettings(), hostB->getSettings());
    const auto* shared = hostA->getSettings().get();

    // Tooltips off in one editor switches only that editor's window.
    entries (optionsMenu (*hostA))[1].action();
    EXPECT_FALSE (hostA->areTooltipsEnabled());
    EXPECT_TRUE (hostB->areTooltipsEnabled());

    // With A gone, B still holds the very same object; it was not rebuilt.
    hostA.reset();
    EXPECT_EQ (hostB->getSettings().get(), shared);
    hostB.reset();

    // Both gone: the next editor gets a fresh object that reads the file again.
    home.writeSettings ({ { "showTooltips", "1" } });
    juce::Component c;
    auto hostC = makeHost (c);
    EXPECT_TRUE (hostC->areTooltipsEnabled());
    // A count of 1 means only hostC holds it, so the earlier hosts' object was released and the
    // file read anew.
    EXPECT_EQ (hostC->getSettings().use_count(), 1);
}

TEST (TooltipHost, MenuActionsDoNothingOnceTheEditorOrTheHostIsGone)
{
    TemporaryHome home;
    int shortcutRuns = 0;

    // The editor is gone.
    std::vector<MenuEntry> menu;
    {
        auto editor = std::make_unique<juce::Component>();
        auto host = makeHost (*editor);
        menu = entries (optionsMenu (*host, [&] { ++shortcutRuns; }));
        // The editor dies while the host lives, so the actions of items 1 to 3 must do nothing,
        // not even write settings.
        editor.reset();
        // Index 0 is the OPTIONS header, which has no action to call.
        for (int i = 1; i <= 3; ++i)
            menu[(size_t) i].action();
        EXPECT_TRUE (host->areTooltipsEnabled());
    }
    EXPECT_EQ (shortcutRuns, 0);
    EXPECT_EQ (home.readStored ("showTooltips"), juce::String());
    EXPECT_EQ (home.readStored ("checkForUpdates"), juce::String());

    // The host is gone while the editor lives on.
    juce::Component editor;
    {
        auto host = makeHost (editor);
        menu = entries (optionsMenu (*host, [&] { ++shortcutRuns; }));
    }
    menu[1].action();
    menu[2].action();
    EXPECT_EQ (home.readStored ("showTooltips"), juce::String());
    EXPECT_EQ (home.readStored ("checkForUpdates"), juce::String());
    EXPECT_EQ (editor.getNumChildComponents(), 0);

    // An empty function is not called.
    auto host = makeHost (editor);
    juce::PopupMenu empty;
    // An empty shortcuts function still yields an item, and choosing it must not call the empty
    // std::function, which would throw bad_function_call.
    host->addShortcutsItem (empty, {});
    entries (empty)[0].action();
}

// A window standing in for an editor, with a widget that has a tooltip.
class TipWindow : public juce::Component
{
public:
    TipWindow()
    {
        setOpaque (true);
        setSize (700, 320);
        widget.setTooltip (bandEdgeTip);
        // The widget lies right of the window's middle at 350, so a pointer over it lands in the
        // right half.
        widget.setBounds (420, 150, 80, 40);
        addAndMakeVisible (widget);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
    }
    ~TipWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (palette::base);
        g.setColour (palette::panelHi);
        g.fillRoundedRectangle (widget.getBounds().toFloat(), 20.0f);
    }

    // A plain component that carries its own tooltip through SettableTooltipClient.
    struct Widget : public juce::Component, public juce::SettableTooltipClient {} widget;
};

TEST (TooltipHost, ShowsAGlassTipInARealWindowAndRendersToPng)
{
    TemporaryHome home;
    TipWindow editor;
    auto host = makeHost (editor);
    auto* window = host->getWindow();
    ASSERT_NE (window, nullptr);
    pump();

    // The pointer over the widget, in the right half and the upper half of the editor.
    const juce::Point<int> local (440, 160);
    // displayTip is called directly with the global point, instead of waiting out the 700 ms
    // delay.
    window->displayTip (editor.localPointToGlobal (local), bandEdgeTip);
    pump();
    EXPECT_TRUE (window->isVisible());

    GlassTooltipLookAndFeel lf;
    // The window is placed in editor coordinates, with the editor's bounds as the area. At (440,
    // 160) the pointer is right of 350 and exactly at the vertical middle 160, which counts as
    // upper, so the box goes left and below.
    const auto expected = lf.getTooltipBounds (bandEdgeTip, local, editor.getLocalBounds());
    EXPECT_EQ (window->getBounds(), expected);
    EXPECT_LT (expected.getRight(), local.x); // left of the pointer
    EXPECT_GT (expected.getY(), local.y);     // below it

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto file = misctest::savePng (image, "tooltip.png");
    ASSERT_TRUE (file.existsAsFile());
    // Over 500 bytes rules out an empty file.
    EXPECT_GT (file.getSize(), 500);

    // Inside the box, left of the text, the glass gradient shows over the editor.
    const auto px = image.getPixelAt (expected.getX() + 5, expected.getCentreY());
    EXPECT_LE (px.getRed(), 0x1f);
    EXPECT_GE (px.getRed(), 0x0a);

    window->hideTip();
    host->setTooltipsEnabled (false);
    EXPECT_EQ (editor.getNumChildComponents(), 1); // only the widget is left
}
} // namespace

namespace
{
// Opens the OPTIONS menu for real, moves down through it with the arrow key and
// presses Return, the way a user picks an item with the keyboard; waits until the
// item's action, which comes asynchronously, has done what ran says.
void chooseWithKeys (juce::Component& editor, TooltipHost& host, int downs, std::function<void()> shortcuts,
                     const std::function<bool()>& ran)
{
    juce::PopupMenu menu;
    host.addOptionsSection (menu);
    host.addShortcutsItem (menu, std::move (shortcuts));
    ASSERT_TRUE (wendrel::test::focusWindow (editor));
    // The editor takes the focus first, since the menu closes when another program holds it;
    // showMenuAsync returns at once, and the menu window appears later on the message loop.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&editor));

    juce::Component* menuWindow = nullptr;
    // The open menu is the modal component; waiting for it, up to popupWaitMs, keeps keys from
    // being sent before it exists.
    wendrel::test::pumpUntil ([&menuWindow] { return (menuWindow = juce::Component::getCurrentlyModalComponent()) != nullptr; },
                              wendrel::test::popupWaitMs);
    ASSERT_NE (menuWindow, nullptr);
    // The first down key selects Show tooltips, skipping the OPTIONS header, so downs 1, 2 and 3
    // pick the three items in order.
    for (int i = 0; i < downs; ++i)
        menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (wendrel::test::pumpUntil (ran, wendrel::test::popupWaitMs)) << "the item's action did not run";
    // No modal component left means the menu closed after Return.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST (TooltipHost, ItemsOfARealMenuRunTheirActions)
{
    // JUCE closes a menu when another program takes the focus: the whole use
    // repeats then, from fresh settings.
    wendrel::test::repeatIfFocusTaken ([]
    {
        TemporaryHome home;
        TipWindow editor;
        auto host = makeHost (editor);
        pump();
        int shortcutRuns = 0;
        const auto countShortcuts = [&] { ++shortcutRuns; };

        // Check for updates goes first while tooltips are still on, so the check after it shows
        // that this item changes nothing else.
        chooseWithKeys (editor, *host, 2, countShortcuts, // "Check for updates"
                        [&home] { return home.readStored ("checkForUpdates") == "0"; });
        EXPECT_TRUE (host->areTooltipsEnabled());

        chooseWithKeys (editor, *host, 1, countShortcuts, // "Show tooltips"
                        [&home] { return home.readStored ("showTooltips") == "0"; });
        EXPECT_FALSE (host->areTooltipsEnabled());

        // The shortcuts item runs the caller's function rather than writing settings, so ran waits
        // for the counter.
        chooseWithKeys (editor, *host, 3, countShortcuts, [&shortcutRuns] { return shortcutRuns > 0; }); // "Keyboard shortcuts…"
        EXPECT_EQ (shortcutRuns, 1);
        EXPECT_EQ (home.readStored ("checkForUpdates"), "0");
        EXPECT_EQ (home.readStored ("showTooltips"), "0");
    });
}
} // namespace
