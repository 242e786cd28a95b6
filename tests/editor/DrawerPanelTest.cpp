/*
 * Tests the drawer panel, which holds three mode selectors and six compact knobs, each bound to a
 * processor parameter through the APVTS it is built from. A fixture owns the processor, a host
 * recorder that logs gesture events, and the panel itself; the panel sits in a unique_ptr so a
 * test can destroy it and build it again. The tests cover construction and binding, tooltips, and
 * the stored marks that dim knobs unused in the current modes, across every mode combination and
 * from other threads. They also cover layout at several sizes, the closing of every open gesture
 * when the panel hides, ends its edits or is destroyed, and painted pixels and saved pictures.
 */
#include "editor/DrawerPanel.h"
#include "editor/Theme.h"
#include "support/KnobTable.h"
#include "support/WidgetPictures.h"
#include "tests/toolkit/HostRecorder.h"
#include "tests/toolkit/MiscTestSupport.h"
#include "tests/toolkit/MouseEvents.h"
#include "toolkit/GlassPalette.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{
using feeltest::HostEvent;
using wendrel::ui::DrawerPanel;
using wendrel::ui::ExactKnob;
namespace palette = drovel3::glass::palette;

// Reads the escaped bytes in the literals below as UTF-8, so they compare equal to the text the
// panel sets.
juce::String utf8 (const char* s) { return juce::String::fromUTF8 (s); }

// Appended to a knob's label to form its caption while the knob is stored; the three reasons
// follow " Stored: " in its value box tooltip.
const juce::String storedMark = utf8 (" \xc2\xb7 STORED");
const juce::String offsetReason = "Used when threshold mode is Relative; editing prepares that mode.";
const juce::String absReason = "Used when threshold mode is Absolute; editing prepares that mode.";
const juce::String linkReason = "Used with Precise Split or Surgical in Stereo; editing prepares that mode.";

struct Drawer : public ::testing::Test
{
    // Members are built in declaration order, so the processor exists before the recorder and the
    // panel that refer to it. On teardown the panel goes first.
    wendrel::WendrelAudioProcessor processor;
    feeltest::HostRecorder host { processor };
    std::unique_ptr<DrawerPanel> drawer = std::make_unique<DrawerPanel> (processor.apvts);

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.apvts.getParameter (id); }

    // Sets the four mode parameters as plain choice indexes; the panel's marks and bindings react
    // to these parameter changes.
    void setModes (int thresholdMode, int style, int latencyMode, int stereoMode)
    {
        feeltest::setPlain (parameter ("thresholdMode"), (float) thresholdMode);
        feeltest::setPlain (parameter ("style"), (float) style);
        feeltest::setPlain (parameter ("latencyMode"), (float) latencyMode);
        feeltest::setPlain (parameter ("stereoMode"), (float) stereoMode);
    }

    // Pairs a knob with its label; the label is also the key for widgettest::knobConfig.
    struct KnobRef
    {
        const char* label;
        ExactKnob& knob;
    };

    std::vector<KnobRef> knobs()
    {
        return { { "OFFSET", drawer->offsetKnob }, { "ABS THR", drawer->absThresholdKnob },
                 { "LINK", drawer->linkKnob },     { "ATTACK", drawer->attackKnob },
                 { "RELEASE", drawer->releaseKnob }, { "SENSE", drawer->senseKnob } };
    }
};

// The panel starts at 500 x 172 and hidden. Each selector must carry its title, list its segments
// in the description, use the shared accent colours and follow its parameter. Each knob must be
// compact, use grid feel settings taken from the knob table, and follow only its own parameter.
TEST_F (Drawer, BuildsThreeSelectorsAndSixCompactKnobsAtItsInitialSize)
{
    EXPECT_EQ (drawer->getWidth(), 500);
    EXPECT_EQ (drawer->getHeight(), 172);
    EXPECT_FALSE (drawer->isVisible()) << "the owner shows it";

    struct SelectorCase { drovel3::glass::SegmentSelector& selector; const char* title; const char* segments; const char* id; int last; };
    const SelectorCase selectors[] = {
        { drawer->thresholdSelector, "THRESHOLD", "RELATIVE, ABSOLUTE", "thresholdMode", 1 },
        { drawer->latencySelector, "LATENCY", "PRECISE, LIVE", "latencyMode", 1 },
        { drawer->detectSelector, "DETECT", "STEREO, MID, SIDES", "stereoMode", 2 },
    };
    for (const auto& s : selectors)
    {
        SCOPED_TRACE (s.title);
        EXPECT_EQ (s.selector.getTitle(), s.title);
        EXPECT_EQ (s.selector.getDescription(), s.segments);
        EXPECT_EQ (s.selector.accent.getARGB(), 0xff7ed4e6u);
        EXPECT_EQ (s.selector.accentHighlight.getARGB(), 0xff9bddebu);
        EXPECT_TRUE (s.selector.isVisible());
        EXPECT_EQ (s.selector.getParentComponent(), drawer.get());
        // Selecting the last index checks the binding at the far end of the choice, away from any
        // default.
        feeltest::setPlain (parameter (s.id), (float) s.last);
        EXPECT_EQ (s.selector.getSelected(), s.last) << "bound to " << s.id;
    }

    for (const auto& [label, knob] : knobs())
    {
        SCOPED_TRACE (label);
        const auto& k = widgettest::knobConfig (label);
        EXPECT_EQ (knob.getLabel(), label);
        EXPECT_TRUE (knob.isCompact());
        EXPECT_TRUE (knob.isVisible());
        EXPECT_EQ (knob.getParentComponent(), drawer.get());
        const auto& f = knob.slider.getFeel();
        EXPECT_EQ (f.mode, drovel3::ui::FeelSpec::Grid);
        EXPECT_DOUBLE_EQ (f.step, k.step);
        EXPECT_DOUBLE_EQ (f.fineStep, k.fineStep);
        EXPECT_DOUBLE_EQ (f.origin, 0.0);
        EXPECT_DOUBLE_EQ (f.dragFine, 0.1);
        EXPECT_DOUBLE_EQ (f.snapInterval, k.snapInterval);
        EXPECT_DOUBLE_EQ (f.snapTolerance, 0.15);
        EXPECT_DOUBLE_EQ (f.detent, 0.0);
        EXPECT_DOUBLE_EQ (f.detentTolerance, k.detentTolerance);
        EXPECT_TRUE (f.doubleClickResets);
        EXPECT_DOUBLE_EQ (f.doubleClickValue, k.doubleClickValue);
        EXPECT_DOUBLE_EQ (knob.slider.getDoubleClickReturnValue(), k.doubleClickValue);

        // Bound to its own parameter: moving it moves the knob and nothing else.
        auto& p = parameter (k.id);
        const auto& range = p.getNormalisableRange();
        // A point 30% into the parameter's range, snapped to a legal value; for a range of −12 to
        // 12 that is −4.8 before snapping.
        const auto target = range.snapToLegalValue (range.start + 0.3f * (range.end - range.start));
        feeltest::setPlain (p, target);
        EXPECT_NEAR (knob.slider.getValue(), target, 1e-4);
        EXPECT_NEAR (knob.valueEntry.getDisplayedValue(), target, 1e-4f);
    }
}

TEST_F (Drawer, TooltipsOnSelectorsKnobsAndValueBoxes)
{
    // Style 2 with Precise latency and Stereo puts LINK in use, and Relative mode leaves only ABS
    // THR unused.
    setModes (0, 2, 0, 0); // Relative, Surgical, Precise, Stereo: only ABS THR stored

    const std::pair<juce::SettableTooltipClient*, juce::String> tips[] = {
        { &drawer->thresholdSelector, utf8 ("THRESHOLD \xe2\x80\x94 Relative rides the program level (the product); Absolute is fixed dBFS") },
        { &drawer->latencySelector, utf8 ("LATENCY \xe2\x80\x94 Precise adds 4 ms lookahead; Live is zero-latency for tracking") },
        { &drawer->detectSelector, utf8 ("DETECT \xe2\x80\x94 Stereo listens to the mid; Mid processes mid only; Sides processes sides only") },
        { &drawer->offsetKnob.slider, utf8 ("OFFSET \xe2\x80\x94 biases the ride; \xc2\xb1" "12 dB. Double-click resets") },
        { &drawer->absThresholdKnob.slider, utf8 ("ABS THR \xe2\x80\x94 the fixed threshold used in Absolute mode; \xe2\x88\x92" "98 to \xe2\x88\x92" "38 dBFS of in-band level") },
        { &drawer->linkKnob.slider, utf8 ("LINK \xe2\x80\x94 100% links channel depth; lower lets each side follow its own esses") },
        { &drawer->attackKnob.slider, utf8 ("ATTACK \xe2\x80\x94 trims the engage speed; \xc2\xb1" "50%") },
        { &drawer->releaseKnob.slider, utf8 ("RELEASE \xe2\x80\x94 trims the release speed; \xc2\xb1" "50%") },
        { &drawer->senseKnob.slider, utf8 ("SENSE \xe2\x80\x94 the detector's operating point; higher hears more, lower demands stronger evidence") },
    };
    for (const auto& [client, tip] : tips)
        EXPECT_EQ (client->getTooltip(), tip);

    EXPECT_FALSE (drawer->absThresholdKnob.slider.getTooltip().contains ("-98")) << "a true minus sign, not a hyphen";
    EXPECT_FALSE (drawer->absThresholdKnob.slider.getTooltip().contains ("-38"));

    for (const auto& [label, knob] : knobs())
    {
        // In this setup only ABS THR is stored, so absReason is the one reason a stored value box
        // can carry.
        const auto expected = knob.isStored() ? knob.slider.getTooltip() + " Stored: " + absReason : knob.slider.getTooltip();
        EXPECT_EQ (knob.valueEntry.getTooltip(), expected) << label;
    }
    EXPECT_TRUE (drawer->absThresholdKnob.isStored());
}

// All 36 combinations of the modes (2 × 3 × 2 × 3). OFFSET is stored in Absolute mode and ABS THR
// otherwise, so exactly one of them is stored in each combination. LINK is stored unless latency
// is Precise, style is 1 or 2 and stereo mode is 0. ATTACK, RELEASE and SENSE are never stored.
TEST_F (Drawer, StoredMarksFollowEveryCombinationOfTheFourModes)
{
    for (int thresholdMode = 0; thresholdMode < 2; ++thresholdMode)
        for (int style = 0; style < 3; ++style)
            for (int latencyMode = 0; latencyMode < 2; ++latencyMode)
                for (int stereoMode = 0; stereoMode < 3; ++stereoMode)
                {
                    SCOPED_TRACE ("threshold " + juce::String (thresholdMode) + ", style " + juce::String (style)
                                  + ", latency " + juce::String (latencyMode) + ", stereo " + juce::String (stereoMode));
                    setModes (thresholdMode, style, latencyMode, stereoMode);

                    const bool absolute = thresholdMode == 1;
                    const bool linkInUse = latencyMode == 0 && (style == 1 || style == 2) && stereoMode == 0;
                    const std::tuple<ExactKnob&, bool, juce::String> expected[] = {
                        { drawer->offsetKnob, absolute, offsetReason },
                        { drawer->absThresholdKnob, ! absolute, absReason },
                        { drawer->linkKnob, ! linkInUse, linkReason },
                        { drawer->attackKnob, false, {} },
                        { drawer->releaseKnob, false, {} },
                        { drawer->senseKnob, false, {} },
                    };
                    for (const auto& [knob, stored, reason] : expected)
                    {
                        EXPECT_EQ (knob.isStored(), stored) << knob.getLabel();
                        EXPECT_EQ (knob.getCaption(), stored ? knob.getLabel() + storedMark : knob.getLabel());
                        EXPECT_EQ (knob.valueEntry.getTooltip(),
                                   stored ? knob.slider.getTooltip() + " Stored: " + reason : knob.slider.getTooltip());
                        // A stored knob's slider is drawn at half opacity; the tolerance allows
                        // one 8-bit step of rounding.
                        EXPECT_NEAR (knob.slider.getAlpha(), stored ? 0.5f : 1.0f, 1.0f / 255.0f);
                    }
                }
}

// The mode change comes from another thread, and the marks are checked only after the message loop
// has run for a while, so the update may arrive asynchronously.
TEST_F (Drawer, MarksFollowChangesMadeOnOtherThreads)
{
    setModes (0, 2, 0, 0);
    ASSERT_FALSE (drawer->offsetKnob.isStored());
    std::thread automation ([this] { feeltest::setPlain (parameter ("thresholdMode"), 1.0f); });
    automation.join();
    misctest::pump (50);
    EXPECT_TRUE (drawer->offsetKnob.isStored());
    EXPECT_FALSE (drawer->absThresholdKnob.isStored());
}

// Every length scales with width / 500, and height does not change the scale: 250 x 86 and 250 x
// 172 give the same rows. At 500 the rows are 44 high at y 26, 70 and 114, and the second knob
// ends at 488, leaving a 12 px margin. Scaled lengths round, and the last knob takes the rest of
// the row: at 301 it starts at 208 and is 86 wide, ending at 294 = 301 − 7.
TEST_F (Drawer, LayoutTable)
{
    struct Row { juce::Rectangle<int> selector, first, second; };
    struct Case { int w, h; float scale; Row rows[3]; };
    const Case cases[] = {
        { 500, 172, 1.0f, { { { 12, 26, 150, 44 }, { 186, 26, 140, 44 }, { 348, 26, 140, 44 } },
                            { { 12, 70, 150, 44 }, { 186, 70, 140, 44 }, { 348, 70, 140, 44 } },
                            { { 12, 114, 150, 44 }, { 186, 114, 140, 44 }, { 348, 114, 140, 44 } } } },
        // Half the width: every length halves (margins 4 and 6, rows 22 high, selectors 75 wide).
        { 250, 86, 0.5f, { { { 6, 13, 75, 22 }, { 93, 13, 70, 22 }, { 174, 13, 70, 22 } },
                           { { 6, 35, 75, 22 }, { 93, 35, 70, 22 }, { 174, 35, 70, 22 } },
                           { { 6, 57, 75, 22 }, { 93, 57, 70, 22 }, { 174, 57, 70, 22 } } } },
        { 250, 172, 0.5f, { { { 6, 13, 75, 22 }, { 93, 13, 70, 22 }, { 174, 13, 70, 22 } },
                            { { 6, 35, 75, 22 }, { 93, 35, 70, 22 }, { 174, 35, 70, 22 } },
                            { { 6, 57, 75, 22 }, { 93, 57, 70, 22 }, { 174, 57, 70, 22 } } } },
        // Wider: s = 1.5, the last knob takes what is left.
        { 750, 258, 1.5f, { { { 18, 39, 225, 66 }, { 279, 39, 210, 66 }, { 522, 39, 210, 66 } },
                            { { 18, 105, 225, 66 }, { 279, 105, 210, 66 }, { 522, 105, 210, 66 } },
                            { { 18, 171, 225, 66 }, { 279, 171, 210, 66 }, { 522, 171, 210, 66 } } } },
        // Too short: the first row gets what remains, the others nothing.
        { 500, 60, 1.0f, { { { 12, 26, 150, 26 }, { 186, 26, 140, 26 }, { 348, 26, 140, 26 } },
                           { { 12, 52, 150, 0 }, { 186, 52, 140, 0 }, { 348, 52, 140, 0 } },
                           { { 12, 52, 150, 0 }, { 186, 52, 140, 0 }, { 348, 52, 140, 0 } } } },
        { 500, 10, 1.0f, { { { 12, 8, 150, 0 }, { 186, 8, 140, 0 }, { 348, 8, 140, 0 } },
                           { { 12, 8, 150, 0 }, { 186, 8, 140, 0 }, { 348, 8, 140, 0 } },
                           { { 12, 8, 150, 0 }, { 186, 8, 140, 0 }, { 348, 8, 140, 0 } } } },
        // Odd width: s = 0.602, lengths round to even.
        { 301, 104, 0.602f, { { { 7, 16, 90, 26 }, { 111, 16, 84, 26 }, { 208, 16, 86, 26 } },
                              { { 7, 42, 90, 26 }, { 111, 42, 84, 26 }, { 208, 42, 86, 26 } },
                              { { 7, 68, 90, 26 }, { 111, 68, 84, 26 }, { 208, 68, 86, 26 } } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        drawer->setSize (c.w, c.h);
        const std::tuple<juce::Component&, ExactKnob&, ExactKnob&> rows[] = {
            { drawer->thresholdSelector, drawer->offsetKnob, drawer->absThresholdKnob },
            { drawer->latencySelector, drawer->senseKnob, drawer->attackKnob },
            { drawer->detectSelector, drawer->linkKnob, drawer->releaseKnob },
        };
        for (int i = 0; i < 3; ++i)
        {
            const auto& [selector, first, second] = rows[i];
            EXPECT_EQ (selector.getBounds(), c.rows[i].selector) << "row " << i;
            EXPECT_EQ (first.getBounds(), c.rows[i].first) << "row " << i;
            EXPECT_EQ (second.getBounds(), c.rows[i].second) << "row " << i;
            EXPECT_FLOAT_EQ (first.uiScale, (float) c.w / 500.0f);
            EXPECT_FLOAT_EQ (second.uiScale, (float) c.w / 500.0f);
        }
    }

    // The knobs are laid out again at the new scale even when their size stays.
    drawer->setSize (500, 172);
    drawer->setSize (250, 172);
    EXPECT_EQ (drawer->offsetKnob.slider.getBounds(), juce::Rectangle<int> (0, 0, 21, 22));
    EXPECT_EQ (drawer->offsetKnob.getLabelArea(), juce::Rectangle<int> (21, 0, 49, 8));
}

TEST_F (Drawer, ResizingKeepsTheMarksAndTheirReasons)
{
    // Absolute mode stores OFFSET, and Live latency stores LINK; ABS THR is in use, so its box
    // shows the plain tooltip.
    setModes (1, 0, 1, 2); // Absolute, Smooth, Live, Sides
    for (const auto& size : { juce::Point<int> (250, 86), juce::Point<int> (731, 250), juce::Point<int> (500, 172) })
    {
        drawer->setSize (size.x, size.y);
        EXPECT_TRUE (drawer->offsetKnob.isStored());
        EXPECT_EQ (drawer->offsetKnob.valueEntry.getTooltip(), drawer->offsetKnob.slider.getTooltip() + " Stored: " + offsetReason);
        EXPECT_EQ (drawer->linkKnob.valueEntry.getTooltip(), drawer->linkKnob.slider.getTooltip() + " Stored: " + linkReason);
        EXPECT_EQ (drawer->absThresholdKnob.valueEntry.getTooltip(), drawer->absThresholdKnob.slider.getTooltip());
    }
}

TEST_F (Drawer, HidingOrEndingEditsClosesEveryKnobGesture)
{
    using Step = std::function<void (Drawer&, ExactKnob&)>;
    // Every event takes a later time than the one before, across all 27 runs of 3 ways to open × 3
    // ways to end × 3 knobs.
    std::int64_t eventMs = 50000;
    const std::pair<const char*, Step> opens[] = {
        { "drag", [&] (Drawer&, ExactKnob& k)
          {
              k.slider.mouseDown (feeltest::mouseAt (k.slider, { 20, 20 }, feeltest::left, eventMs += 10));
              k.slider.mouseDrag (feeltest::mouseAt (k.slider, { 20, 14 }, feeltest::left, eventMs += 10));
          } },
        { "wheel", [&] (Drawer&, ExactKnob& k)
          { k.slider.mouseWheelMove (feeltest::mouseAt (k.slider, { 20, 20 }, 0, eventMs += 10), feeltest::notched (-0.42f)); } },
        { "typing", [&] (Drawer&, ExactKnob& k)
          {
              k.valueEntry.mouseDown (feeltest::mouseAt (k.valueEntry, { 20, 10 }, feeltest::left, eventMs += 10));
              k.valueEntry.getEditor().setText ("7", true);
          } },
    };
    const std::pair<const char*, std::function<void (Drawer&)>> ends[] = {
        { "hide", [] (Drawer& t) { t.drawer->setVisible (false); } },
        { "endEdits", [] (Drawer& t) { t.drawer->endEdits(); } },
        { "destroy", [] (Drawer& t) { t.drawer.reset(); } },
    };

    for (const auto& [openName, open] : opens)
        for (const auto& [endName, end] : ends)
            for (const auto* label : { "OFFSET", "LINK", "SENSE" })
            {
                SCOPED_TRACE (juce::String (openName) + " on " + label + ", then " + endName);
                // The destroy ending leaves no panel, so the next run builds a new one before it
                // opens anything.
                if (drawer == nullptr)
                    drawer = std::make_unique<DrawerPanel> (processor.apvts);
                drawer->setVisible (true);
                auto& knob = label == juce::String ("OFFSET") ? drawer->offsetKnob
                           : label == juce::String ("LINK")   ? drawer->linkKnob
                                                               : drawer->senseKnob;
                auto& p = parameter (widgettest::knobConfig (label).id);
                // getDefaultValue is normalised, so it is converted to a plain value; with the
                // recorder cleared, each run starts from the default with no recorded events.
                feeltest::setPlain (p, p.convertFrom0to1 (p.getDefaultValue()));
                host.clear();

                open (*this, knob);
                // Read after opening, so a drag or wheel step that already moved the value is
                // allowed; only the ending must change nothing, and the typed "7" must never be
                // applied.
                const auto before = feeltest::plainOf (p);
                end (*this);
                // Lets any asynchronous gesture end reach the recorder before counting.
                misctest::pump();

                EXPECT_TRUE (host.wellFormed()) << host.summary();
                EXPECT_EQ (host.count (HostEvent::begin), host.count (HostEvent::end)) << host.summary();
                EXPECT_FLOAT_EQ (feeltest::plainOf (p), before) << "typing is dropped, not applied";
                // After destroy the knob reference points into the deleted panel, so its state is
                // checked only while the panel exists.
                if (drawer != nullptr)
                {
                    EXPECT_FALSE (knob.slider.isDragActive());
                    EXPECT_FALSE (knob.slider.isStepGestureOpen());
                    EXPECT_FALSE (knob.valueEntry.isEditing());
                }
            }
}

// Two knobs get wheel gestures on their value boxes. The host callback deletes the panel on the
// first end it sees, so endEdits must stop without touching the second knob, and the recorded
// events must stay well-formed.
TEST_F (Drawer, EndEditsStopsOnceAKnobsGestureEndDeletesThePanel)
{
    std::int64_t eventMs = 70000;
    for (auto* knob : { &drawer->offsetKnob, &drawer->senseKnob })
        knob->valueEntry.mouseWheelMove (feeltest::mouseAt (knob->valueEntry, { 20, 10 }, 0, eventMs += 10),
                                         feeltest::notched (0.42f));
    int ends = 0;
    host.onEvent = [&] (const HostEvent& e)
    {
        if (e.kind == HostEvent::end && ++ends == 1)
            drawer.reset();
    };
    drawer->endEdits();
    // Cleared before the lambda's captured references go out of use, so later host events do not
    // run it.
    host.onEvent = nullptr;
    EXPECT_EQ (drawer, nullptr);
    EXPECT_TRUE (host.wellFormed()) << host.summary();
}

TEST_F (Drawer, PaintsItsPanelOutlineAndTitle)
{
    const auto backdrop = wendrel::ui::theme::plotDeep;
    const auto image = widgettest::paintOnBackdrop (*drawer, 1.0f, backdrop);

    // Fill where no child paints: between the first selector and the first knob.
    const auto fill = widgettest::pixelAt (image, 1.0f, 174.0f, 60.0f);
    EXPECT_TRUE (widgettest::near (fill, backdrop.interpolatedWith (juce::Colour (0xff0d1116u), 252.0f / 255.0f), 1));

    // The 1 px outline along the bottom edge, over the fill.
    const auto fillOver = backdrop.interpolatedWith (juce::Colour (0xff0d1116u), 252.0f / 255.0f);
    // y 171 is the bottom pixel row of the 172-high panel, so the outline covers it; at mid-height
    // the outline is at x 0 and the fill begins at x 1.
    EXPECT_TRUE (widgettest::near (widgettest::pixelAt (image, 1.0f, 250.0f, 171.0f), palette::line, 2));
    EXPECT_TRUE (widgettest::near (widgettest::pixelAt (image, 1.0f, 0.0f, 86.0f), palette::line, 2));
    EXPECT_TRUE (widgettest::near (widgettest::pixelAt (image, 1.0f, 1.0f, 86.0f), fillOver, 1));

    // The top sheen sits inside the outline, brighter than the fill below it.
    EXPECT_GT (widgettest::pixelAt (image, 1.0f, 250.0f, 1.0f).getPerceivedBrightness(),
               widgettest::pixelAt (image, 1.0f, 250.0f, 3.0f).getPerceivedBrightness());

    // The muted "DRAWER" title at the left of the title band, nothing right of it.
    const auto title = widgettest::extremesIn (image, 1.0f, { 12, 4, 60, 12 });
    EXPECT_TRUE (widgettest::near (title.brightest, palette::muted, 30));
    const auto afterTitle = widgettest::extremesIn (image, 1.0f, { 120, 4, 360, 12 });
    EXPECT_TRUE (widgettest::near (afterTitle.brightest, fillOver, 1));

    // Rounded corners leave the backdrop in the very corner.
    EXPECT_EQ (widgettest::pixelAt (image, 1.0f, 0.0f, 0.0f), backdrop);
}

// For each threshold mode, at scales 1 and 2, the panel is painted and saved as a picture. The lit
// segment, sampled at a quarter or three quarters of the selector's width and 4 px above its
// bottom, must be clearly brighter than the other one and bluer than it is red.
TEST_F (Drawer, PicturesInRelativeAndAbsoluteMode)
{
    widgettest::ScopedProductLook look;
    drawer->setVisible (true);
    feeltest::setPlain (parameter ("thresholdOffset"), -2.5f);
    feeltest::setPlain (parameter ("absThreshold"), -24.0f);
    feeltest::setPlain (parameter ("channelLink"), 80.0f);

    for (const int mode : { 0, 1 })
    {
        setModes (mode, 2, 0, 0);
        const juce::String name = mode == 0 ? "drawer-relative" : "drawer-absolute";
        for (const auto scale : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (name + " at " + juce::String (scale));
            const auto image = widgettest::paintOnBackdrop (*drawer, scale);
            EXPECT_TRUE (widgettest::savePicture (image, name, scale).existsAsFile());

            // The selected THRESHOLD segment is lit with the accent; the other is dark.
            const auto selector = drawer->thresholdSelector.getBounds().toFloat();
            const auto left = widgettest::pixelAt (image, scale, selector.getX() + selector.getWidth() * 0.25f, selector.getBottom() - 4.0f);
            const auto right = widgettest::pixelAt (image, scale, selector.getX() + selector.getWidth() * 0.75f, selector.getBottom() - 4.0f);
            const auto lit = mode == 0 ? left : right;
            const auto dark = mode == 0 ? right : left;
            EXPECT_GT (lit.getPerceivedBrightness(), dark.getPerceivedBrightness() + 0.2f);
            EXPECT_GT (lit.getBlue(), lit.getRed());

            // The stored knob's box is dimmed over the panel, the other one is not.
            auto boxFill = [&] (ExactKnob& k)
            {
                // The value box's bounds are relative to its knob, so they are moved by the knob's
                // position into panel coordinates before a pixel 3 px inside the left edge is
                // sampled.
                const auto b = k.valueEntry.getBounds().translated (k.getX(), k.getY()).toFloat();
                return widgettest::pixelAt (image, scale, b.getX() + 3.0f, b.getCentreY());
            };
            const auto panel = widgettest::pixelAt (image, scale, 174.0f, 60.0f);
            const auto stored = mode == 0 ? boxFill (drawer->absThresholdKnob) : boxFill (drawer->offsetKnob);
            const auto used = mode == 0 ? boxFill (drawer->offsetKnob) : boxFill (drawer->absThresholdKnob);
            EXPECT_TRUE (widgettest::near (used, juce::Colour (0xff0b1015u), 2));
            // A stored box is the used box's fill blended 65% over the panel fill sampled at (174,
            // 60), which shows it drawn with reduced opacity.
            EXPECT_TRUE (widgettest::near (stored, panel.interpolatedWith (juce::Colour (0xff0b1015u), 0.65f), 2));
        }
    }
}
} // namespace
