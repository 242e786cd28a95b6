#include "HostRecorder.h"
#include "MouseEvents.h"
#include "toolkit/ParameterValueEntry.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace
{
using drovel3::ui::FeelSpec;
using drovel3::ui::ParameterValueEntry;
using drovel3::ui::parseNumber;
using feeltest::HostEvent;
using feeltest::HostRecorder;
using feeltest::mouseAt;
using namespace feeltest; // modifier constants

void pump()
{
    // The text editor delivers return, escape, text-change and focus-loss
    // callbacks as posted messages.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

TEST (ParseNumber, Table)
{
    struct Case { const char* text; const char* suffix; std::optional<float> expected; };
    const Case cases[] = {
        { "  12.5 dB  ", "dB", 12.5f },
        { "12.5db", "dB", 12.5f },
        { "12.5 %", "dB", std::nullopt },
        { "", "", std::nullopt },
        { "   ", "", std::nullopt },
        { "dB", "dB", std::nullopt },
        { "1e3", "", 1000.0f },
        { "12abc", "", std::nullopt },
        { "inf", "", std::nullopt },
        { "-infinity", "", std::nullopt },
        { "nan", "", std::nullopt },
        { "1e39", "", std::nullopt },
        { "1e-400", "", std::nullopt },
        { "-3.5e38", "", std::nullopt },
        { "3.4e38", "", 3.4e38f },
        { "+4", "", 4.0f },
        { " -0.25 ", "", -0.25f },
        { "1,5", "", std::nullopt },   // a full stop is the decimal point
        { "12.5 dB dB", "dB", std::nullopt },
        { "4.5 kHz", "kHz", 4.5f },
        { "4.5 KHZ", "kHz", 4.5f },
        { "4.5 Hz", "kHz", std::nullopt },
    };
    for (const auto& c : cases)
    {
        const auto result = parseNumber (c.text, c.suffix);
        ASSERT_EQ (result.has_value(), c.expected.has_value()) << "'" << c.text << "'";
        if (c.expected.has_value())
        {
            EXPECT_EQ (*result, *c.expected) << "'" << c.text << "'";
        }
    }
}

TEST (ParseNumber, IgnoresTheProcessLocale)
{
    const auto* previous = std::setlocale (LC_NUMERIC, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    const char* commaLocales[] = { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8" };
    const char* found = nullptr;
    for (const auto* name : commaLocales)
        if ((found = std::setlocale (LC_NUMERIC, name)) != nullptr)
            break;
    // scripts/setup.sh generates de_DE.UTF-8, so a missing locale is a broken set-up.
    ASSERT_NE (found, nullptr) << "no locale with a decimal comma: run scripts/setup.sh";
    const std::string point = std::localeconv()->decimal_point;
    if (point != ",")
        std::setlocale (LC_NUMERIC, saved.c_str());
    ASSERT_EQ (point, ",") << found << " does not use a decimal comma";

    const auto dot = parseNumber ("2.5", {});
    const auto comma = parseNumber ("2,5", {});
    std::setlocale (LC_NUMERIC, saved.c_str());
    ASSERT_TRUE (dot.has_value());
    EXPECT_EQ (*dot, 2.5f);
    EXPECT_FALSE (comma.has_value());
}

// A box on "amount" (0..150, interval 0.1, default 100) of the real processor.
struct ValueEntry : public ::testing::Test
{
    wendrel::WendrelAudioProcessor processor;
    HostRecorder host { processor };
    juce::RangedAudioParameter& amount = *processor.apvts.getParameter ("amount");
    std::unique_ptr<ParameterValueEntry> box = makeBox();
    std::int64_t eventMs = 1000;

    ValueEntry()
    {
        feeltest::setPlain (amount, 50.0f);
        host.clear();
    }

    std::unique_ptr<ParameterValueEntry> makeBox (juce::UndoManager* um = nullptr)
    {
        auto b = std::make_unique<ParameterValueEntry> (amount, "Amount", "Amount of reduction", um);
        b->setBounds (0, 0, 120, 44);
        return b;
    }

    float value() const { return feeltest::plainOf (amount); }

    void click (int mods = 0) { box->mouseDown (mouseAt (*box, { 60, 22 }, left | mods)); }

    void type (const juce::String& text)
    {
        box->getEditor().setText (text, true);
        pump();
    }

    void pressInEditor (int code)
    {
        box->getEditor().keyPressed (feeltest::key (code));
        pump();
    }

    void wheel (float deltaY, int mods = 0)
    {
        eventMs += 30;
        box->mouseWheelMove (mouseAt (*box, { 60, 22 }, mods, eventMs), feeltest::notched (deltaY));
    }
};

TEST_F (ValueEntry, ShowsTheParameterValueAndFollowsIt)
{
    EXPECT_EQ (box->getDisplayedValue(), 50.0f);
    feeltest::setPlain (amount, 75.5f);
    EXPECT_NEAR (box->getDisplayedValue(), 75.5f, 1e-4f);
    EXPECT_EQ (box->getName(), "Amount");
    EXPECT_EQ (box->getTitle(), "Amount");
    EXPECT_EQ (box->getTooltip(), "Amount of reduction");
    EXPECT_EQ (box->getEditor().getName(), "Amount exact value");
    EXPECT_TRUE (box->getWantsKeyboardFocus());
    EXPECT_FALSE (box->getEditor().isVisible());
}

TEST_F (ValueEntry, ClickTypeReturnCommitsAsOneGesture)
{
    click();
    ASSERT_TRUE (box->isEditing());
    EXPECT_TRUE (box->getEditor().isVisible());
    EXPECT_EQ (box->getEditor().getText(), amount.getText (amount.getValue(), 64)); // "50.0"

    type ("  120.04 ");
    pressInEditor (juce::KeyPress::returnKey);
    EXPECT_FALSE (box->isEditing());
    EXPECT_FALSE (box->getEditor().isVisible());
    EXPECT_NEAR (value(), 120.0f, 1e-4f); // snapped to the 0.1 interval
    EXPECT_EQ (host.summary(), "b:amount s:amount e:amount");
}

TEST_F (ValueEntry, RefusedEntryShowsTheLimitsUntilTheTextChanges)
{
    click();
    type ("200");
    pressInEditor (juce::KeyPress::returnKey);

    const auto lowest = amount.getText (0.0f, 64);
    const auto highest = amount.getText (1.0f, 64);
    const juce::String expected = "Invalid value. Enter " + lowest + " to " + highest;
    EXPECT_EQ (expected, "Invalid value. Enter 0.0 to 150.0");
    EXPECT_TRUE (box->isEditing());
    EXPECT_TRUE (box->isShowingError());
    EXPECT_EQ (box->getEditor().getTooltip(), expected);
    EXPECT_EQ (box->getDescription(), expected);
    EXPECT_EQ (box->getEditor().getText(), "200");
    EXPECT_EQ (value(), 50.0f);
    EXPECT_TRUE (host.events.empty()) << host.summary();

    // Unreadable text is refused the same way.
    type ("12abc");
    EXPECT_FALSE (box->isShowingError());
    EXPECT_FALSE (box->commitEdit());
    EXPECT_TRUE (box->isShowingError());

    // Deleting one character removes the error.
    type ("12ab");
    EXPECT_FALSE (box->isShowingError());
    EXPECT_EQ (box->getDescription(), "");
    EXPECT_EQ (box->getEditor().getTooltip(), "Amount of reduction");
    EXPECT_TRUE (host.events.empty());
}

TEST_F (ValueEntry, RefusalUsesTheOwnersFormatterAndDrawsTheMarker)
{
    box->setShowName (false);
    box->setTextConversion ([] (float v) { return juce::String (v, 2) + " %"; },
                            [] (const juce::String& t) { return parseNumber (t, "%"); });
    const auto editorWidth = box->getEditor().getWidth();
    click();
    type ("151 %");
    pressInEditor (juce::KeyPress::returnKey);
    EXPECT_EQ (box->getEditor().getTooltip(), "Invalid value. Enter 0.00 % to 150.00 %");
    EXPECT_EQ (box->getEditor().getWidth(), editorWidth - 16); // room for the "!" marker

    // The outline turns to the error colour.
    const auto image = box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f);
    const auto top = image.getPixelAt (60, 0);
    EXPECT_NEAR (top.getRed(), 0xff, 24);
    EXPECT_NEAR (top.getGreen(), 0x86, 24);
    EXPECT_NEAR (top.getBlue(), 0x77, 24);

    type ("150 %");
    pressInEditor (juce::KeyPress::returnKey);
    EXPECT_NEAR (value(), 150.0f, 1e-4f);
    EXPECT_EQ (box->getEditor().getWidth(), editorWidth);
}

TEST_F (ValueEntry, UnchangedOrSnappedToTheSameValueSendsNothing)
{
    click();
    pressInEditor (juce::KeyPress::returnKey); // text identical to what was shown
    EXPECT_FALSE (box->isEditing());

    click();
    type ("50.04"); // snaps to the current 50.0
    pressInEditor (juce::KeyPress::returnKey);
    EXPECT_FALSE (box->isEditing());
    EXPECT_TRUE (host.events.empty()) << host.summary();
}

TEST_F (ValueEntry, EscapeCancelsAndFocusLossCommitsOrDiscards)
{
    click();
    type ("80");
    pressInEditor (juce::KeyPress::escapeKey);
    EXPECT_FALSE (box->isEditing());
    EXPECT_EQ (value(), 50.0f);

    // Leaving with a valid entry commits it.
    click();
    type ("80");
    box->getEditor().focusLost (juce::Component::focusChangedByMouseClick);
    pump();
    EXPECT_NEAR (value(), 80.0f, 1e-4f);
    EXPECT_EQ (host.summary(), "b:amount s:amount e:amount");

    // Leaving with an invalid entry drops it without an error.
    host.clear();
    click();
    type ("-5");
    box->getEditor().focusLost (juce::Component::focusChangedByMouseClick);
    pump();
    EXPECT_FALSE (box->isEditing());
    EXPECT_FALSE (box->isShowingError());
    EXPECT_FALSE (box->getEditor().isVisible());
    EXPECT_NEAR (value(), 80.0f, 1e-4f);
    EXPECT_TRUE (host.events.empty()) << host.summary();
}

TEST_F (ValueEntry, ResetClickSendsTheDefaultEvenWhileTyping)
{
    click();
    type ("33");
    click (ctrl); // the reset key of every host but Pro Tools
    EXPECT_FALSE (box->isEditing());
    EXPECT_NEAR (value(), 100.0f, 1e-4f);
    EXPECT_EQ (host.summary(), "b:amount s:amount e:amount");

    // At the default already: nothing to send. Ctrl+Shift is no reset-click.
    host.clear();
    click (ctrl);
    EXPECT_TRUE (host.events.empty());
    click (ctrl | shift);
    EXPECT_TRUE (box->isEditing());
}

TEST_F (ValueEntry, WheelAndArrowsStepThroughTheCoalescer)
{
    FeelSpec grid;
    grid.mode = FeelSpec::Grid;
    grid.step = 5.0;
    grid.fineStep = 0.5;
    box->setFeel (grid);

    wheel (0.42f);
    wheel (0.84f);
    wheel (-0.42f, shift);
    EXPECT_NEAR (value(), 64.5f, 1e-4f);
    EXPECT_TRUE (box->keyPressed (feeltest::key (juce::KeyPress::upKey)));
    EXPECT_NEAR (value(), 65.0f, 1e-4f);
    EXPECT_TRUE (box->keyPressed (feeltest::key (juce::KeyPress::leftKey, shift)));
    EXPECT_NEAR (value(), 64.5f, 1e-4f);
    EXPECT_TRUE (box->keyPressed (feeltest::key (juce::KeyPress::rightKey)));
    EXPECT_NEAR (value(), 65.0f, 1e-4f);
    EXPECT_TRUE (box->keyPressed (feeltest::key (juce::KeyPress::downKey)));
    EXPECT_NEAR (value(), 60.0f, 1e-4f);
    EXPECT_FALSE (box->keyPressed (feeltest::key (juce::KeyPress::upKey, ctrl)));
    EXPECT_FALSE (box->keyPressed (feeltest::key ('a')));
    EXPECT_EQ (host.count (HostEvent::begin), 1);
    EXPECT_EQ (host.count (HostEvent::end), 0);

    box->mouseExit (mouseAt (*box, { 200, 200 }, 0));
    EXPECT_EQ (host.count (HostEvent::end), 1);
    EXPECT_TRUE (host.wellFormed()) << host.summary();

    // Each of these ends a burst.
    const std::function<void()> enders[] = {
        [&] { box->focusLost (juce::Component::focusChangedDirectly); },
        [&] { box->beginEdit(); box->cancelEdit(); },
        [&] { box->setFeel (grid); },
        [&] { box->setEnabled (false); box->setEnabled (true); },
        [&] { click (ctrl); },
        [&] { box.reset(); },
    };
    for (const auto& end : enders)
    {
        host.clear();
        wheel (0.42f);
        ASSERT_EQ (host.summary(), "b:amount s:amount");
        end();
        EXPECT_TRUE (host.wellFormed()) << host.summary();
    }
}

TEST_F (ValueEntry, WheelOverAnOpenEditorOrWithAButtonHeldDoesNothing)
{
    click();
    wheel (0.42f);
    EXPECT_TRUE (host.events.empty());
    box->cancelEdit();
    eventMs += 30;
    box->mouseWheelMove (mouseAt (*box, { 60, 22 }, left, eventMs), feeltest::notched (0.42f));
    EXPECT_TRUE (host.events.empty());
}

TEST_F (ValueEntry, ReturnOpensAndEscapeOnAClosedBoxIsNotConsumed)
{
    EXPECT_FALSE (box->keyPressed (feeltest::key (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (box->keyPressed (feeltest::key (juce::KeyPress::returnKey, shift)));
    EXPECT_TRUE (box->isEditing());
    EXPECT_TRUE (box->keyPressed (feeltest::key (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (box->isEditing());
}

TEST_F (ValueEntry, CanEditVetoesEveryEdit)
{
    bool allowed = false;
    box->canEdit = [&] { return allowed; };
    click();
    EXPECT_FALSE (box->isEditing());
    click (ctrl);
    wheel (0.42f);
    EXPECT_TRUE (box->keyPressed (feeltest::key (juce::KeyPress::upKey))); // still consumed
    EXPECT_TRUE (box->keyPressed (feeltest::key (juce::KeyPress::returnKey)));
    EXPECT_FALSE (box->isEditing());
    EXPECT_TRUE (host.events.empty()) << host.summary();
    EXPECT_EQ (value(), 50.0f);

    // A veto arriving mid-edit keeps the editor open on a changed commit.
    allowed = true;
    click();
    type ("90");
    allowed = false;
    pressInEditor (juce::KeyPress::returnKey);
    EXPECT_TRUE (box->isEditing());
    box->getEditor().focusLost (juce::Component::focusChangedByMouseClick);
    pump();
    EXPECT_TRUE (box->isEditing());
    EXPECT_EQ (value(), 50.0f);
    EXPECT_TRUE (host.events.empty());
}

TEST_F (ValueEntry, InteractionHookRunsBeforeEveryChangeAndMayDeleteTheBox)
{
    std::vector<std::string> seen;
    box->onInteraction = [&] { seen.push_back (std::to_string (host.events.size())); };
    click();       // edit
    box->cancelEdit();
    wheel (0.42f); // step
    click (ctrl);  // reset: the hook runs before the burst is ended
    EXPECT_EQ (seen, (std::vector<std::string> { "0", "0", "2" }));
    EXPECT_EQ (host.summary(), "b:amount s:amount e:amount b:amount s:amount e:amount");

    for (int input = 0; input < 4; ++input)
    {
        box = makeBox();
        box->onInteraction = [this] { box.reset(); };
        host.clear();
        auto* raw = box.get();
        if (input == 0)
            raw->mouseDown (mouseAt (*raw, { 60, 22 }, left));
        else if (input == 1)
            raw->mouseDown (mouseAt (*raw, { 60, 22 }, left | ctrl));
        else if (input == 2)
            raw->mouseWheelMove (mouseAt (*raw, { 60, 22 }, 0, 5555), feeltest::notched (0.42f));
        else
            raw->keyPressed (feeltest::key (juce::KeyPress::upKey));
        EXPECT_EQ (box, nullptr) << input;
        EXPECT_TRUE (host.events.empty()) << input << " " << host.summary();
    }
}

TEST_F (ValueEntry, HostCallbackDeletingTheBoxDuringACommitIsSafe)
{
    click();
    type ("70");
    host.onEvent = [&] (const HostEvent& e) { if (e.kind == HostEvent::begin) box.reset(); };
    EXPECT_TRUE (box->commitEdit());
    EXPECT_EQ (box, nullptr);
    EXPECT_EQ (host.summary(), "b:amount e:amount"); // the value is dropped, the gesture closed
    EXPECT_EQ (value(), 50.0f);
}

TEST_F (ValueEntry, DisablingCancelsTheEdit)
{
    click();
    type ("70");
    box->setEnabled (false);
    EXPECT_FALSE (box->isEditing());
    EXPECT_FALSE (box->getEditor().isVisible());
    pump();
    EXPECT_EQ (value(), 50.0f);
    EXPECT_FALSE (box->keyPressed (feeltest::key (juce::KeyPress::returnKey)));
    click();
    EXPECT_FALSE (box->isEditing());
}

TEST_F (ValueEntry, DestroyingWhileTypingCommitsNothing)
{
    click();
    type ("70");
    box.reset();
    pump();
    EXPECT_EQ (value(), 50.0f);
    EXPECT_TRUE (host.events.empty());
}

TEST_F (ValueEntry, CommitsAndResetsStartNewUndoTransactions)
{
    struct Nop : public juce::UndoableAction
    {
        bool perform() override { return true; }
        bool undo() override { return true; }
    };

    juce::UndoManager undo;
    box = makeBox (&undo);
    undo.perform (new Nop());
    click();
    type ("70");
    pressInEditor (juce::KeyPress::returnKey);
    undo.perform (new Nop());
    ASSERT_TRUE (undo.undo());
    EXPECT_TRUE (undo.canUndo()); // the first action sits in its own transaction

    juce::UndoManager undo2;
    undo2.perform (new Nop());
    undo2.perform (new Nop());
    ASSERT_TRUE (undo2.undo());
    EXPECT_FALSE (undo2.canUndo()); // without a new transaction both go together

    // The reset-click opens its own transaction too.
    juce::UndoManager undo3;
    box = makeBox (&undo3);
    undo3.perform (new Nop());
    click (ctrl);
    ASSERT_NEAR (value(), 100.0f, 1e-4f);
    undo3.perform (new Nop());
    ASSERT_TRUE (undo3.undo());
    EXPECT_TRUE (undo3.canUndo());
}

TEST_F (ValueEntry, SmoothWheelTravelBelowAStepKeepsTheBurstInOneGesture)
{
    std::uint32_t nowMs = 10000;
    box->coalescer.setClock ([&nowMs] { return nowMs; });

    const auto smoothWheel = [&] (float deltaY, std::uint32_t atMs)
    {
        nowMs = atMs;
        eventMs = atMs;
        box->mouseWheelMove (mouseAt (*box, { 60, 22 }, 0, eventMs), feeltest::smooth (deltaY));
    };

    smoothWheel (0.06f, 10000); // one whole step opens the gesture
    ASSERT_EQ (host.summary(), "b:amount s:amount");
    smoothWheel (0.02f, 10300); // less than a step: nothing sent, but the burst goes on
    smoothWheel (0.02f, 10600);
    nowMs = 10900;
    box->coalescer.checkIdleNow();
    EXPECT_EQ (host.count (HostEvent::end), 0) << host.summary();

    smoothWheel (0.03f, 10950); // the travel adds up to a step within the same gesture
    EXPECT_EQ (host.count (HostEvent::begin), 1) << host.summary();
    EXPECT_EQ (host.count (HostEvent::set), 2) << host.summary();

    nowMs = 11400;
    box->coalescer.checkIdleNow();
    EXPECT_EQ (host.summary(), "b:amount s:amount s:amount e:amount");
}

TEST_F (ValueEntry, LayoutFollowsTheClampedScale)
{
    // Single precision like the box's scale, rounding ties to even.
    const auto r = [] (float x) { return static_cast<int> (std::nearbyint (x)); };
    box->setBounds (0, 0, 200, 60);

    struct Case { float requested, s; bool showName; };
    const Case cases[] = {
        { 1.0f, 1.0f, true }, { 1.0f, 1.0f, false }, { 3.0f, 2.5f, true }, { 3.0f, 2.5f, false },
        { 0.5f, 0.75f, true }, { 1.7f, 1.7f, false },
    };
    for (const auto& c : cases)
    {
        box->setShowName (c.showName);
        box->setScale (c.requested);
        EXPECT_EQ (box->getScale(), c.s);
        const auto v = r (3.0f * c.s);
        const auto h = std::max (0, 60 - 2 * v);
        const auto top = c.showName ? v + r (15.0f * c.s) : v;
        const auto height = c.showName ? std::max (0, h - r (15.0f * c.s)) : h;
        const auto x = r (5.0f * c.s);
        EXPECT_EQ (box->getEditor().getBounds(), juce::Rectangle<int> (x, top, 200 - 2 * x, height))
            << c.requested << " " << c.showName;
    }
}

TEST_F (ValueEntry, ColoursReachTheEditor)
{
    auto& editor = box->getEditor();
    EXPECT_EQ (editor.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff14161a));
    EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), juce::Colour (0xffe0e3e8));
    EXPECT_EQ (editor.findColour (juce::TextEditor::highlightColourId), juce::Colour (0x4cff684e));
    EXPECT_EQ (editor.findColour (juce::TextEditor::outlineColourId), juce::Colour (0x00000000));
    EXPECT_EQ (editor.findColour (juce::TextEditor::focusedOutlineColourId), juce::Colour (0x00000000));

    box->setColours (juce::Colour (0xff0b1015), juce::Colour (0xfff2f5f8), juce::Colour (0xff7ed4e6));
    EXPECT_EQ (editor.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff0b1015));
    EXPECT_EQ (editor.findColour (juce::TextEditor::highlightColourId), juce::Colour (0x4c7ed4e6));

    // The idle outline is the text colour at alpha 0.16, stroked over the half-covered
    // left edge of the body: 0.16 text + 0.84 x 0.5 body, alpha 0.58.
    const auto image = box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f);
    const auto body = image.getPixelAt (60, 22);
    EXPECT_EQ (body.getARGB() & 0xffffffu, 0x0b1015u);
    const auto edge = image.getPixelAt (0, 22);
    const auto mix = [] (int text, int back) { return (0.16f * (float) text + 0.42f * (float) back) / 0.58f; };
    EXPECT_NEAR ((float) edge.getAlpha(), 0.58f * 255.0f, 8.0f);
    EXPECT_NEAR ((float) edge.getRed(), mix (0xf2, 0x0b), 8.0f);
    EXPECT_NEAR ((float) edge.getBlue(), mix (0xf8, 0x15), 8.0f);
}

} // namespace
