// The listen chips driven by pointer, keyboard and host, with every host
// gesture recorded from the real processor's "listen" parameter.
#include "editor/ListenChips.h"
#include "editor/Theme.h"
#include "toolkit/GlassPalette.h"

#include "tests/support/RepeatIfFocusTaken.h"
#include "tests/toolkit/GrabFocus.h"
#include "tests/toolkit/HostRecorder.h"
#include "tests/toolkit/MiscTestSupport.h"
#include "tests/toolkit/MouseEvents.h"
#include "tests/toolkit/RecordingContext.h"
#include "support/PaintRecording.h"
#include "support/WidgetPictures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
using feeltest::HostEvent;
using feeltest::HostRecorder;
using feeltest::mouseAt;
using wendrel::ui::ListenChips;
using wendrel::ui::ListenSegmentButton;
using drovel3::glass::test::RecordingContext;
namespace palette = drovel3::glass::palette;
namespace theme = wendrel::ui::theme;
using widgettest::glyphsIn;
using widgettest::recordPaint;
using widgettest::savePictures;

// Indices for chip() and getChip(). The matching "listen" choice is the index plus one, and choice
// 0 means no chip is on, as the toggle check in the behaviour loop (expected == i + 1) shows.
constexpr int band = 0, voice = 1, removed = 2; // chip indices

// Fixture with a real processor and a HostRecorder watching its parameters. The chips are built on
// the processor's "listen" parameter, so every begin, set and end they send ends up in
// host.events.
struct Listen : public ::testing::Test
{
    wendrel::WendrelAudioProcessor processor;
    // Members are built in declaration order, so the processor exists before the recorder and the
    // "listen" reference are taken from it.
    HostRecorder host { processor };
    juce::RangedAudioParameter& listen = *processor.apvts.getParameter ("listen");
    // The chips are held by pointer so that make() can throw them away and build new ones after
    // setValue(). The new chips then read their first value at construction.
    std::unique_ptr<ListenChips> chips;

    Listen() { make(); }

    // The size the editor gives the chips at 1100 x 680: each chip 63 or 65 wide.
    void make()
    {
        // Assigning the new chips destroys the old ones. Any events from that, or from building
        // the new ones, are dropped by the clear() below, so sequence() shows only what a case's
        // action sends.
        chips = std::make_unique<ListenChips> (listen);
        // At 191 wide the chips come out 63, 63 and 65 wide, as the layout test checks.
        chips->setBounds (0, 0, 191, 56);
        chips->setVisible (true); // as in the editor
        host.clear();
    }

    // Writes the plain choice straight to the parameter, then drops that write from the record so
    // it never shows in a case's sequence.
    void setValue (int choice)
    {
        feeltest::setPlain (listen, (float) choice);
        host.clear();
    }

    // Reads the plain value back and rounds it to the nearest whole choice.
    int value() const { return juce::roundToInt (feeltest::plainOf (listen)); }

    ListenSegmentButton& chip (int i) { return chips->getChip (i); }

    // Presses at (30, 28), inside every chip at 56 high. t is the event time in milliseconds. A
    // hold's length is the up's t minus the down's t: 1000 to 1301 is 301 ms, which the table
    // treats as momentary, while 1000 to 1300 is still a click.
    void down (int i, std::int64_t t, int mods = feeltest::left)
    {
        chip (i).mouseDown (mouseAt (chip (i), { 30.0f, 28.0f }, mods, t));
    }

    // at may lie outside the chip. (80, 28) is right of a 63-wide chip and (30, -3) is above it;
    // both count as a release outside.
    void up (int i, std::int64_t t, juce::Point<float> at = { 30.0f, 28.0f }, int mods = feeltest::left)
    {
        chip (i).mouseUp (mouseAt (chip (i), at, mods, t));
    }

    // Return on the chip must be consumed. The button posts its click, so the message loop is
    // pumped before the caller checks anything.
    void keyClick (int i)
    {
        juce::Component& c = chip (i);
        EXPECT_TRUE (c.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
        misctest::pump (30); // the button posts its click
    }

    // "b s1 e": begin, a set to choice 1, end; other parameters show their IDs.
    std::string sequence() const
    {
        // Builds the compact form the table compares against, one token per recorded event,
        // separated by spaces.
        std::string out;
        for (const auto& e : host.events)
        {
            if (! out.empty())
                out += ' ';
            // Events on any other parameter carry their ID. A stray write elsewhere therefore
            // makes the string differ, rather than passing as a listen change.
            if (e.id != "listen")
                out += e.id.toStdString() + ":";
            // A set is shown as its plain choice: the recorded 0..1 value is converted back
            // through the parameter's range and rounded, so choice 2 prints "s2".
            if (e.kind == HostEvent::begin)
                out += "b";
            else if (e.kind == HostEvent::end)
                out += "e";
            else
                out += ("s" + juce::String (juce::roundToInt (listen.convertFrom0to1 (e.value)))).toStdString();
        }
        return out;
    }
};

// One row of the behaviour table. It holds the choice to start from, what to do to the fixture,
// the choice expected afterwards and the exact host sequence expected. what labels any failure.
struct BehaviourCase
{
    const char* what;
    int start;
    std::function<void (Listen&)> act;
    int expected;
    const char* sequence;
};

// Each row starts from fresh chips. The rows show that a press writes its chip's choice at once. A
// release within 300 ms latches it, or unlatches it if it was already on. A longer hold turns
// listen off. Releasing outside, cancelling, or a right button puts back the choice from before
// the press.
TEST_F (Listen, PointerKeyboardAndHostFollowTheBehaviourTable)
{
    // Worked row: "held one second then released inside turns off" starts at 1. Pressing VOICE
    // writes 2. Releasing 1000 ms later is a hold, so listen goes to 0, giving "b s2 s0 e".
    const BehaviourCase cases[] = {
        { "short click latches", 0, [] (Listen& f) { f.down (band, 1000); f.up (band, 1100); }, 1, "b s1 e" },
        { "short click on the chip that is on unlatches", 1,
          [] (Listen& f) { f.down (band, 1000); f.up (band, 1100); }, 0, "b s1 s0 e" },
        { "short click on another chip switches", 1,
          [] (Listen& f) { f.down (voice, 1000); f.up (voice, 1250); }, 2, "b s2 e" },
        { "held one second then released inside turns off", 1,
          [] (Listen& f) { f.down (voice, 1000); f.up (voice, 2000); }, 0, "b s2 s0 e" },
        { "held 301 ms is momentary", 0, [] (Listen& f) { f.down (band, 1000); f.up (band, 1301); }, 0,
          "b s1 s0 e" },
        { "held exactly 300 ms is still a click", 0, [] (Listen& f) { f.down (band, 1000); f.up (band, 1300); },
          1, "b s1 e" },
        { "released outside to the right puts back the choice before", 2,
          [] (Listen& f) { f.down (removed, 1000); f.up (removed, 1100, { 80.0f, 28.0f }); }, 2, "b s3 s2 e" },
        { "released above the chip puts back the choice before", 0,
          [] (Listen& f) { f.down (removed, 1000); f.up (removed, 2000, { 30.0f, -3.0f }); }, 0, "b s3 s0 e" },
        { "released with the right button flagged puts back the choice before", 3,
          [] (Listen& f) { f.down (band, 1000); f.up (band, 1100, { 30.0f, 28.0f }, feeltest::left | feeltest::right); },
          3, "b s1 s3 e" },
        { "a right-button press does nothing", 0,
          [] (Listen& f) { f.down (band, 1000, feeltest::right); f.up (band, 1100, { 30.0f, 28.0f }, feeltest::right); },
          0, "" },
        { "left and right pressed together do nothing", 0,
          [] (Listen& f) { f.down (band, 1000, feeltest::left | feeltest::right); f.up (band, 1100); }, 0, "" },
        { "hiding the pressed chip cancels", 1,
          [] (Listen& f) { f.down (voice, 1000); f.chip (voice).setVisible (false); f.up (voice, 1100); }, 1,
          "b s2 s1 e" },
        { "disabling the pressed chip cancels", 1,
          [] (Listen& f) { f.down (voice, 1000); f.chip (voice).setEnabled (false); f.up (voice, 1100); }, 1,
          "b s2 s1 e" },
        { "hiding the chips cancels", 2,
          [] (Listen& f) { f.down (removed, 1000); f.chips->setVisible (false); f.up (removed, 3000); }, 2,
          "b s3 s2 e" },
        { "releaseMomentary ends a held chip", 2,
          [] (Listen& f) { f.down (band, 1000); f.chips->releaseMomentary(); f.up (band, 1100); }, 2, "b s1 s2 e" },
        { "a press on a disabled chip does nothing", 0,
          [] (Listen& f) { f.chip (band).setEnabled (false); f.down (band, 1000); f.up (band, 1100); }, 0, "" },
        { "keyboard click latches", 0, [] (Listen& f) { f.keyClick (removed); }, 3, "b s3 e" },
        { "keyboard click on the chip that is on unlatches", 3, [] (Listen& f) { f.keyClick (removed); }, 0,
          "b s3 s0 e" },
        { "keyboard click switches", 3, [] (Listen& f) { f.keyClick (voice); }, 2, "b s2 e" },
        { "keyboard click on another chip during a hold ends the hold first", 0,
          [] (Listen& f) { f.down (band, 1000); f.keyClick (voice); f.up (band, 1100); }, 2, "b s1 s0 e b s2 e" },
        { "host writes listen during a short click: kept", 0,
          [] (Listen& f) { f.down (band, 1000); feeltest::setPlain (f.listen, 2.0f); f.up (band, 1100); }, 2,
          "b s1 s2 e" },
        { "host writes listen during a long hold: kept", 1,
          [] (Listen& f) { f.down (band, 1000); feeltest::setPlain (f.listen, 2.0f); f.up (band, 1900); }, 2,
          "b s1 s2 e" },
        { "host writes listen, then release outside: kept", 0,
          [] (Listen& f) { f.down (removed, 1000); feeltest::setPlain (f.listen, 2.0f); f.up (removed, 1100, { -5.0f, 5.0f }); },
          2, "b s3 s2 e" },
        { "host writes the auditioned value again: still not ours", 0,
          [] (Listen& f) { f.down (band, 1000); feeltest::setPlain (f.listen, 1.0f); f.up (band, 2000); }, 1,
          "b s1 s1 e" },
    };

    // setValue() must come before make(), so the new chips read the row's start value on
    // construction. Both calls clear the record.
    for (const auto& c : cases)
    {
        setValue (c.start);
        make();
        c.act (*this);
        EXPECT_EQ (value(), c.expected) << c.what;
        EXPECT_EQ (sequence(), c.sequence) << c.what;
        // Whatever the row did, no audition may still be open afterwards.
        EXPECT_FALSE (chips->gesture->isAuditioning()) << c.what;
        // The recorder's own check of the recorded begin, set and end events.
        EXPECT_TRUE (host.wellFormed()) << c.what;
        EXPECT_EQ (chips->getActiveChoice(), c.expected) << c.what;
        // Exactly one chip is on, the one whose index plus one is the expected choice. For choice
        // 0 none is.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (chip (i).getToggleState(), c.expected == i + 1) << c.what << ", chip " << i;
    }
}

// The chips follow outside writes to the parameter without sending anything back. They also carry
// their accessible names and texts.
TEST_F (Listen, TheChipsFollowTheParameterAndNameThemselves)
{
    EXPECT_EQ (chips->getActiveChoice(), 0);
    setValue (2);
    EXPECT_EQ (chips->getActiveChoice(), 2);
    EXPECT_TRUE (chip (voice).getToggleState());
    EXPECT_FALSE (chip (band).getToggleState());
    // Following the parameter must not write to the host.
    EXPECT_TRUE (host.events.empty());

    setValue (3);
    // Rebuilt so the value is taken up by the constructor, not by a later change.
    make(); // the initial update
    EXPECT_EQ (chips->getActiveChoice(), 3);
    EXPECT_TRUE (chip (removed).getToggleState());

    EXPECT_EQ (chips->getTitle(), "Listen");
    EXPECT_EQ (chips->getTooltip(), juce::String::fromUTF8 ("LISTEN \xe2\x80\x94 Band solos the pane, Voice everything "
                                                            "outside it, Removed plays the delta. Click latches, "
                                                            "hold is momentary"));
    // Names in chip order. Each chip's name and text are the same string, and its title and
    // description are derived from that string.
    const char* names[] = { "Band", "Voice", "Removed" };
    for (int i = 0; i < 3; ++i)
    {
        const juce::String name (names[i]);
        EXPECT_EQ (chip (i).getName(), name);
        EXPECT_EQ (chip (i).getButtonText(), name);
        EXPECT_EQ (chip (i).getTitle(), "Listen " + name);
        EXPECT_EQ (chip (i).getDescription(), "Audition " + name);
        EXPECT_TRUE (chip (i).getWantsKeyboardFocus());
        EXPECT_TRUE (chip (i).getClickingTogglesState());
    }
}

// Each chip is the integer third of the width, and the last takes what is left. For 191 wide: 191
// / 3 = 63, so the chips start at 0, 63 and 126, and the last is 191 - 126 = 65. For 2 wide the
// first two are empty at x 0 and the last gets both pixels.
TEST (ListenChipsLayout, ChipsSplitTheWidthInThirdsAndTheLastTakesTheRest)
{
    wendrel::WendrelAudioProcessor processor;
    ListenChips chips (*processor.apvts.getParameter ("listen"));
    struct Case { int w, h; juce::Rectangle<int> expected[3]; };
    const Case cases[] = {
        { 191, 56, { { 0, 0, 63, 56 }, { 63, 0, 63, 56 }, { 126, 0, 65, 56 } } },
        { 180, 40, { { 0, 0, 60, 40 }, { 60, 0, 60, 40 }, { 120, 0, 60, 40 } } },
        { 2, 10, { { 0, 0, 0, 10 }, { 0, 0, 0, 10 }, { 0, 0, 2, 10 } } },
        { 0, 0, { { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } } },
    };
    for (const auto& c : cases)
    {
        chips.setSize (c.w, c.h);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (chips.getChip (i).getBounds(), c.expected[i]) << c.w << " x " << c.h << ", chip " << i;
    }
}
// Tests that need a real window or keyboard focus skip themselves when the DISPLAY environment
// variable is empty.
bool haveDisplay() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }





// Bounds, in the recording's coordinates after each op's transform, of every path filled with
// exactly this solid colour. Gradient and other non-colour fills are skipped.
std::vector<juce::Rectangle<float>> fillsOfColour (const std::vector<RecordingContext::Op>& ops, juce::Colour colour)
{
    std::vector<juce::Rectangle<float>> out;
    for (const auto& op : ops)
        if (op.kind == RecordingContext::Kind::fillPath && op.fill.isColour() && op.fill.colour == colour)
            out.push_back (op.path.getBoundsTransformed (op.transform));
    return out;
}

// True when x, y, width and height each differ by less than 0.02, to absorb float rounding in the
// ring geometry.
bool near (juce::Rectangle<float> a, juce::Rectangle<float> b)
{
    return std::abs (a.getX() - b.getX()) < 0.02f && std::abs (a.getY() - b.getY()) < 0.02f
           && std::abs (a.getWidth() - b.getWidth()) < 0.02f && std::abs (a.getHeight() - b.getHeight()) < 0.02f;
}

TEST_F (Listen, TheActiveChipIsLitWithDarkLabelsAndTheOthersAreGlass)
{
    setValue (2);
    const auto ops = recordPaint (*chips);
    // cw is about 63.67. It is used as column edges for the 63/63/65 integer layout, close enough
    // to tell which chip a glyph lies in.
    const float cw = 191.0f / 3.0f;
    // VOICE: five ink glyphs on the lit chip; BAND and REMOVED in the muted colour.
    EXPECT_EQ (glyphsIn (ops, cw, 2 * cw, palette::ink), 5);
    EXPECT_EQ (glyphsIn (ops, 0, cw, palette::muted), 4);
    EXPECT_EQ (glyphsIn (ops, 2 * cw, 3 * cw, palette::muted), 7);
    // The whole strip has only five ink glyphs, so no other chip is drawn in ink.
    EXPECT_EQ (glyphsIn (ops, 0, 191, palette::ink), 5);
    EXPECT_TRUE (fillsOfColour (ops, theme::accent.withAlpha ((juce::uint8) 0xb2)).empty()); // no focus, no ring

    // Below the labels, the lit body is the deep accent (blue well above red)
    // and the glass bodies stay dark.
    const auto image = widgettest::paintOnBackdrop (*chips, 1.0f);
    // x rounds 1.5 * cw ≈ 95.5 to 96, the middle of VOICE. Row 44 is below the label inside the
    // 56-high chip.
    const auto lit = image.getPixelAt (juce::roundToInt (1.5f * cw), 44);
    EXPECT_GT ((int) lit.getBlue(), 100);
    EXPECT_GT ((int) lit.getBlue(), (int) lit.getRed() + 40);
    // The middles of BAND (≈31.8 → 32) and REMOVED (≈159.2 → 159).
    for (const int x : { juce::roundToInt (0.5f * cw), juce::roundToInt (2.5f * cw) })
    {
        const auto glass = image.getPixelAt (x, 44);
        EXPECT_LT (glass.getBrightness(), 0.35f) << x;
    }
    // Above and below the bodies the background shows.
    EXPECT_EQ (image.getPixelAt (100, 1), theme::plotDeep);
    EXPECT_EQ (image.getPixelAt (100, 54), theme::plotDeep);
}

// x 10 lies in BAND, 100 in VOICE and 170 in REMOVED. Only the pixel in BAND may change as BAND's
// state changes.
TEST_F (Listen, HoverAndPressChangeOnlyTheirOwnChip)
{
    const auto plain = widgettest::paintOnBackdrop (*chips, 1.0f);
    chip (band).setState (juce::Button::buttonOver);
    const auto hovered = widgettest::paintOnBackdrop (*chips, 1.0f);
    chip (band).setState (juce::Button::buttonDown);
    const auto pressed = widgettest::paintOnBackdrop (*chips, 1.0f);
    // Put back so the fixture's chips are not left pressed.
    chip (band).setState (juce::Button::buttonNormal);

    EXPECT_NE (hovered.getPixelAt (10, 28), plain.getPixelAt (10, 28));
    EXPECT_NE (pressed.getPixelAt (10, 28), hovered.getPixelAt (10, 28));
    EXPECT_EQ (hovered.getPixelAt (100, 28), plain.getPixelAt (100, 28));
    EXPECT_EQ (pressed.getPixelAt (170, 28), plain.getPixelAt (170, 28));
}

// A window on the display so the chips can hold the keyboard focus.
struct ChipWindow : public juce::Component
{
    // Parents the fixture's chips without owning them, next to a second focusable button that can
    // take the focus away. The window leaves the desktop when destroyed. Every test must therefore
    // detach the chips before the window goes, because the chips outlive it in the fixture.
    explicit ChipWindow (ListenChips& chips)
    {
        setOpaque (true);
        setSize (320, 80);
        addAndMakeVisible (editor);
        editor.setBounds (getLocalBounds());
        editor.addAndMakeVisible (chips);
        chips.setBounds (10, 10, 191, 56);
        editor.addAndMakeVisible (other);
        other.setBounds (220, 20, 80, 30);
        // A desktop peer is what lets a child hold the keyboard focus.
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
        toFront (true);
        // Lets the new window appear before any focus is grabbed.
        misctest::pump (50);
    }
    ~ChipWindow() override { removeFromDesktop(); }
    void paint (juce::Graphics& g) override { g.fillAll (theme::plotDeep); }

    juce::Component editor;
    juce::TextButton other { "Other" };
};

// Starts at 3. Pressing BAND writes 1. Losing the focus, or hiding the parent, puts 3 back and
// closes the gesture. The later mouse-up must then send nothing.
TEST_F (Listen, LosingTheFocusOrHidingTheEditorCancelsAHeldChip)
{
    if (! haveDisplay())
        GTEST_SKIP() << "keyboard focus needs a display";

    struct Case { const char* what; std::function<void (ChipWindow&)> lose; };
    const Case cases[] = {
        { "focus moves to another control", [] (ChipWindow& w) { ASSERT_TRUE (drovel3::glass::test::grabFocus (w.other)); } },
        { "the editor is hidden", [] (ChipWindow& w) { w.editor.setVisible (false); } },
    };
    for (const auto& c : cases)
        wendrel::test::repeatIfFocusTaken ([&]
        {
            setValue (3);
            make();
            ChipWindow window (*chips);
            ASSERT_TRUE (drovel3::glass::test::grabFocus (chip (band))) << c.what;
            down (band, 1000);
            EXPECT_EQ (value(), 1) << c.what;
            c.lose (window);
            EXPECT_EQ (value(), 3) << c.what;
            EXPECT_EQ (sequence(), "b s1 s3 e") << c.what;
            // The press is no longer tracked, which is why the up below adds no events.
            EXPECT_FALSE (chip (band).isPressTracked()) << c.what;
            up (band, 1100);
            EXPECT_EQ (sequence(), "b s1 s3 e") << c.what;
            // Detached before the window is destroyed at the end of the run.
            chips->getParentComponent()->removeChildComponent (chips.get());
        });
}

// The accessibility press acts as a click. From 0 it latches VOICE (2). A second press writes 2
// again and then unlatches to 0.
TEST_F (Listen, AnAccessibilityPressLatchesLikeAShortClick)
{
    if (! haveDisplay())
        GTEST_SKIP() << "accessibility handlers need a window";

    ChipWindow window (*chips);
    for (const int expected : { 2, 0 })
    {
        // Cleared each round, so the second sequence holds only its own events.
        host.clear();
        auto* handler = chip (voice).getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
        // The click is posted, as with the keyboard.
        misctest::pump (30);
        EXPECT_EQ (value(), expected);
        EXPECT_EQ (sequence(), expected == 2 ? "b s2 e" : "b s2 s0 e");
    }
    window.editor.removeChildComponent (chips.get());
}

// VOICE is focused while BAND (choice 1) is the active chip.
TEST_F (Listen, TheFocusedChipShowsItsRing)
{
    if (! haveDisplay())
        GTEST_SKIP() << "keyboard focus needs a display";

    setValue (1);
    ChipWindow window (*chips);
    ASSERT_TRUE (drovel3::glass::test::grabFocus (chip (voice)));
    const auto ops = recordPaint (*chips);
    const auto rings = fillsOfColour (ops, juce::Colour (0xb27ed4e6u));
    ASSERT_EQ (rings.size(), 1u);
    // Ring (x + 1, 7, w - 2, h - 2) around VOICE's body, stroked 1 px wide.
    const float cw = 191.0f / 3.0f;
    // The ring is stroked 1 px, so its filled outline reaches half a pixel past the rectangle on
    // every side. With cw ≈ 63.67 the expected bounds are x ≈ 66.17, y 6.5, w ≈ 58.17 and h 43.
    const juce::Rectangle<float> ring (cw + 3.0f, 7.0f, cw - 6.0f, 42.0f);
    EXPECT_TRUE (near (rings[0], ring.expanded (0.5f))) << rings[0].toString();
    // The label keeps its muted colour.
    EXPECT_EQ (glyphsIn (ops, cw, 2 * cw, palette::muted), 5);

    // The pixels on the ring's top edge turn towards the accent.
    savePictures (*chips, "listen-chips-band-voice-focused");
    const auto focused = widgettest::paintOnBackdrop (*chips, 1.0f);
    // Taking the chips out of the window drops their focus, so the next paint has no ring.
    chips->getParentComponent()->removeChildComponent (chips.get());
    const auto unfocused = widgettest::paintOnBackdrop (*chips, 1.0f);
    // Row 6 crosses the ring's top edge (from 6.5 outward) and must gain over 40 in blue. Row 20,
    // inside the body, must not change.
    const int x = juce::roundToInt (1.5f * cw);
    EXPECT_GT ((int) focused.getPixelAt (x, 6).getBlue(), (int) unfocused.getPixelAt (x, 6).getBlue() + 40);
    EXPECT_EQ (focused.getPixelAt (x, 20), unfocused.getPixelAt (x, 20));
}

// Saves one image per state. Each hover or press is reset after saving, so it does not carry into
// the next picture.
TEST_F (Listen, Pictures)
{
    savePictures (*chips, "listen-chips-off");
    setValue (1);
    savePictures (*chips, "listen-chips-band");
    chip (voice).setState (juce::Button::buttonOver);
    savePictures (*chips, "listen-chips-band-voice-hover");
    chip (voice).setState (juce::Button::buttonNormal);
    setValue (3);
    chip (removed).setState (juce::Button::buttonDown);
    savePictures (*chips, "listen-chips-removed-pressed");
    chip (removed).setState (juce::Button::buttonNormal);
}
} // namespace
