/*
 * Checks an ExactKnob's fixed setup and look against the real processor, with a HostRecorder
 * counting what the host sees. For each knob table entry, it compares the slider and value-box
 * settings with the table and with the parameter's range and default. It then tests the formatting
 * and parsing functions, including the absolute threshold shown 38 below its plain value, along
 * with typed entry through the box, the layout across sizes and scales, and the stored mark's
 * caption, dimming and tooltip. Paint checks count glyphs in a recording context or sample pixels
 * over a backdrop, and the picture test saves images at two scales.
 */
#include "editor/ExactKnob.h"
#include "editor/Theme.h"
#include "support/KnobTable.h"
#include "support/WidgetPictures.h"
#include "tests/toolkit/HostRecorder.h"
#include "tests/toolkit/MouseEvents.h"
#include "tests/toolkit/RecordingContext.h"
#include "toolkit/GlassPalette.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace
{
using wendrel::ui::ExactKnob;
using widgettest::KnobConfig;
namespace palette = drovel3::glass::palette;

// Separator expected between the label and STORED in a stored knob's caption.
const juce::String middleDot { juce::CharPointer_UTF8 ("\xc2\xb7") };

struct Knob : public ::testing::Test
{
    wendrel::WendrelAudioProcessor processor;
    feeltest::HostRecorder host { processor };

    // An empty compact argument takes the table's own layout choice; tests pass one to force
    // stacked or compact.
    std::unique_ptr<ExactKnob> make (const KnobConfig& k, std::optional<bool> compact = {})
    {
        return std::make_unique<ExactKnob> (processor.apvts, k.id, k.label, k.doubleClickValue, widgettest::feelOf (k),
                                            compact.value_or (k.compact));
    }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.apvts.getParameter (id); }
};

TEST_F (Knob, EveryKnobConfiguresItsSliderAndValueBox)
{
    for (const auto& k : widgettest::knobTable)
    {
        SCOPED_TRACE (k.label);
        auto& p = parameter (k.id);
        const auto& range = p.getNormalisableRange();
        // Moved to a quarter of its range before the knob is built, so the slider and box must
        // read the current value; for amount, 0..150, that is 37.5.
        feeltest::setPlain (p, range.start + 0.25f * (range.end - range.start));
        auto knob = make (k);

        EXPECT_EQ (knob->getName(), k.label);
        EXPECT_EQ (knob->isCompact(), k.compact);

        const auto& s = knob->slider;
        EXPECT_EQ (s.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_TRUE (s.getVelocityBasedMode());
        EXPECT_DOUBLE_EQ (s.getVelocitySensitivity(), 0.85);
        EXPECT_EQ (s.getVelocityThreshold(), 1);
        EXPECT_DOUBLE_EQ (s.getVelocityOffset(), 0.05);
        EXPECT_FALSE (s.getVelocityModeIsSwappable()) << "modifier keys must never swap the drag mode";
        EXPECT_TRUE (s.isDoubleClickReturnEnabled());
        EXPECT_DOUBLE_EQ (s.getDoubleClickReturnValue(), k.doubleClickValue);
        // The table's double-click value must equal the parameter's default converted to plain
        // units.
        EXPECT_FLOAT_EQ ((float) k.doubleClickValue, p.convertFrom0to1 (p.getDefaultValue())) << "the table's value is the default";
        EXPECT_EQ (s.getNumDecimalPlacesToDisplay(), 1);
        EXPECT_EQ (s.getName(), k.label);
        EXPECT_EQ (s.getTitle(), k.label);
        EXPECT_TRUE (s.getWantsKeyboardFocus());
        EXPECT_EQ (s.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_DOUBLE_EQ (s.getMinimum(), range.start);
        EXPECT_DOUBLE_EQ (s.getMaximum(), range.end);
        EXPECT_DOUBLE_EQ (s.getInterval(), range.interval);
        EXPECT_NEAR (s.getValue(), feeltest::plainOf (p), 1e-4);
        EXPECT_TRUE (s.isVisible());

        const auto& f = s.getFeel();
        EXPECT_EQ (f.mode, drovel3::ui::FeelSpec::Grid);
        EXPECT_DOUBLE_EQ (f.step, k.step);
        EXPECT_DOUBLE_EQ (f.fineStep, k.fineStep);
        EXPECT_DOUBLE_EQ (f.snapInterval, k.snapInterval);
        EXPECT_DOUBLE_EQ (f.detentTolerance, k.detentTolerance);
        EXPECT_DOUBLE_EQ (f.doubleClickValue, k.doubleClickValue);

        auto& box = knob->valueEntry;
        EXPECT_EQ (box.getName(), k.label);
        // The box tooltip is only the label while no layout has run.
        EXPECT_EQ (box.getTooltip(), k.label) << "until the first layout";
        EXPECT_DOUBLE_EQ (box.feel.step, k.step);
        EXPECT_DOUBLE_EQ (box.feel.doubleClickValue, k.doubleClickValue);
        EXPECT_EQ (box.backgroundColour.getARGB(), 0xff0b1015u);
        EXPECT_EQ (box.textColour.getARGB(), 0xfff2f5f8u);
        EXPECT_EQ (box.accentColour.getARGB(), 0xff7ed4e6u);
        EXPECT_NEAR (box.getDisplayedValue(), feeltest::plainOf (p), 1e-4f);
        EXPECT_TRUE (box.isVisible());
    }
}

TEST_F (Knob, ValueBoxShowsTwoDecimalsAndTheUnitWithoutNegativeZero)
{
    struct Case { const char* id; float plain; const char* text; };
    // absThreshold shows plain − 38, so −30 appears as −68.00. Values that round to zero show 0.00
    // with no minus sign (38.004 and 37.996 both), while −0.006 rounds to −0.01.
    const Case cases[] = {
        { "amount", 100.0f, "100.00 %" },
        { "amount", 0.0f, "0.00 %" },
        { "absThreshold", -30.0f, "-68.00 dBFS" },
        { "absThreshold", 0.0f, "-38.00 dBFS" },
        { "absThreshold", -60.0f, "-98.00 dBFS" },
        { "absThreshold", 38.004f, "0.00 dBFS" },
        { "absThreshold", 37.996f, "0.00 dBFS" },
        { "thresholdOffset", -0.004f, "0.00 dB" },
        { "output", -0.004f, "0.00 dB" },
        { "output", -0.0f, "0.00 dB" },
        { "output", -0.006f, "-0.01 dB" },
        { "output", 12.0f, "12.00 dB" },
        { "range", 6.0f, "6.00 dB" },
        { "speed", -12.3f, "-12.30 %" },
        { "channelLink", 0.1f, "0.10 %" },
        { "sensitivity", 50.0f, "50.00 %" },
        { "attackTrim", -50.0f, "-50.00 %" },
        { "releaseTrim", 49.9f, "49.90 %" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (wendrel::ui::formatKnobValue (c.id, c.plain), c.text) << c.id << " " << c.plain;

    // knobUnit must agree with the unit column of every table entry.
    for (const auto& k : widgettest::knobTable)
        EXPECT_EQ (wendrel::ui::knobUnit (k.id), k.unit) << k.id;
}

TEST_F (Knob, TypedTextIsReadWithItsUnitAndShiftedBackForTheAbsoluteThreshold)
{
    struct Case { const char* id; const char* text; std::optional<float> plain; };
    // The unit is optional and may be typed in any case and with spaces, while a foreign unit,
    // words and empty text are rejected. For absThreshold the parser adds 38 back, so −68 becomes
    // −30 and −98 becomes −60.
    const Case cases[] = {
        { "absThreshold", "-68", -30.0f },
        { "absThreshold", "-68 dBFS", -30.0f },
        { "absThreshold", " -68dbfs ", -30.0f },
        { "absThreshold", "-38.00 dBFS", 0.0f },
        { "absThreshold", "-98", -60.0f },
        { "absThreshold", "dBFS", std::nullopt },
        { "absThreshold", "-68 dB", std::nullopt },
        { "output", "1.5 dB", 1.5f },
        { "output", "-0.5", -0.5f },
        { "thresholdOffset", "+3 dB", 3.0f },
        { "range", "6 dBFS", std::nullopt },
        { "amount", "50 %", 50.0f },
        { "amount", "50%", 50.0f },
        { "amount", "fifty", std::nullopt },
        { "amount", "", std::nullopt },
        { "sensitivity", "1e1", 10.0f },
    };
    for (const auto& c : cases)
    {
        const auto parsed = wendrel::ui::parseKnobText (c.id, c.text);
        // Asserted rather than expected, so a missing value is never dereferenced below.
        ASSERT_EQ (parsed.has_value(), c.plain.has_value()) << c.id << " \"" << c.text << "\"";
        if (parsed.has_value())
        {
            EXPECT_FLOAT_EQ (*parsed, *c.plain) << c.id << " \"" << c.text << "\"";
        }
    }
}

TEST_F (Knob, TypingMinus68IntoAbsThrSetsMinus30AndShowsIt)
{
    auto& p = parameter ("absThreshold");
    // Starts at −20 so each typed value must change the parameter: −68 sets −30, then −70 dBFS
    // sets −32, each as one begin, set, end.
    feeltest::setPlain (p, -20.0f);
    auto knob = make (widgettest::knobConfig ("ABS THR"));
    knob->setBounds (0, 0, 140, 44);
    auto& box = knob->valueEntry;

    for (const auto* typed : { "-68", "-70 dBFS" })
    {
        host.clear();
        box.mouseDown (feeltest::mouseAt (box, { 40, 12 }, feeltest::left));
        ASSERT_TRUE (box.isEditing());
        box.getEditor().setText (typed, true);
        box.getEditor().keyPressed (feeltest::key (juce::KeyPress::returnKey));
        misctest::pump(); // the editor reports Return asynchronously
        EXPECT_FALSE (box.isEditing());
        EXPECT_EQ (host.summary(), "b:absThreshold s:absThreshold e:absThreshold") << typed;
    }
    EXPECT_NEAR (feeltest::plainOf (p), -32.0f, 1e-4f);

    host.clear();
    box.mouseDown (feeltest::mouseAt (box, { 40, 12 }, feeltest::left));
    // Reopening the editor offers the displayed text, in shown units with two decimals.
    EXPECT_EQ (box.getEditor().getText(), "-70.00 dBFS") << "the text to edit is the shown one";
    box.getEditor().setText ("-68", true);
    box.getEditor().keyPressed (feeltest::key (juce::KeyPress::returnKey));
    misctest::pump(); // the editor reports Return asynchronously
    EXPECT_NEAR (feeltest::plainOf (p), -30.0f, 1e-4f);
    EXPECT_NEAR (knob->slider.getValue(), -30.0, 1e-4) << "the slider follows through its attachment";

    box.mouseDown (feeltest::mouseAt (box, { 40, 12 }, feeltest::left));
    EXPECT_EQ (box.getEditor().getText(), "-68.00 dBFS");

    // Out of range: refused, with limits in the shown scale.
    host.clear();
    // −10 shown would be 28 plain, above the 0 maximum, so it is refused. The error names the
    // range in shown units (−60..0 plain as −98..−38), and the host sees nothing.
    box.getEditor().setText ("-10", true);
    box.getEditor().keyPressed (feeltest::key (juce::KeyPress::returnKey));
    misctest::pump(); // the editor reports Return asynchronously
    EXPECT_TRUE (box.isShowingError());
    EXPECT_EQ (box.getDescription(), "Invalid value. Enter -98.00 dBFS to -38.00 dBFS");
    EXPECT_TRUE (host.events.empty());
}

TEST_F (Knob, LayoutTable)
{
    struct Case
    {
        bool compact;
        int w, h;
        float scale;
        juce::Rectangle<int> caption, slider, box;
    };
    // Stacked: a 15 px caption row on top and a 24 px box at the bottom, with the slider between
    // them at 120 − 15 − 24 = 81. Compact: a 42 px slider on the left with caption and box to its
    // right, the box at 15 + (44 − 15 − 24)/2 = 17.5, kept as 17. Scale 2 doubles the rows,
    // leaving the slider 200 − 30 − 48 = 122.
    const Case cases[] = {
        { true, 140, 44, 1.0f, { 42, 0, 98, 15 }, { 0, 0, 42, 44 }, { 42, 17, 98, 24 } },
        { false, 100, 120, 1.0f, { 0, 0, 100, 15 }, { 0, 15, 100, 81 }, { 0, 96, 100, 24 } },
        // Half scale: 7.5 and 21 round to even, 12 and 42 halve.
        { true, 70, 22, 0.5f, { 21, 0, 49, 8 }, { 0, 0, 21, 22 }, { 21, 9, 49, 12 } },
        { false, 160, 200, 2.0f, { 0, 0, 160, 30 }, { 0, 30, 160, 122 }, { 0, 152, 160, 48 } },
        // A stacked knob wider than its box centres the box.
        { false, 131, 120, 1.0f, { 0, 0, 131, 15 }, { 0, 15, 131, 81 }, { 15, 96, 100, 24 } },
        // Too small: the caption and box take what there is, the slider the rest.
        { false, 60, 20, 1.0f, { 0, 0, 60, 15 }, { 0, 15, 60, 0 }, { 0, 15, 60, 5 } },
        { false, 60, 10, 1.0f, { 0, 0, 60, 10 }, { 0, 10, 60, 0 }, { 0, 10, 60, 0 } },
        // Compact and short: the box keeps its height and centres, truncating toward zero.
        { true, 140, 20, 1.0f, { 42, 0, 98, 15 }, { 0, 0, 42, 20 }, { 42, 6, 98, 24 } },
        { true, 30, 44, 1.0f, { 30, 0, 0, 15 }, { 0, 0, 30, 44 }, { 30, 17, 0, 24 } },
    };

    // Traced cases: at 131 wide the 100 px box sits at (131 − 100)/2 = 15.5, kept as 15. Compact
    // and 20 tall, the box goes to 15 + (20 − 15 − 24)/2 = 15 − 9.5, truncated toward zero to 15 −
    // 9 = 6. At 30 wide the slider takes all 30, and the caption and box get zero width.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.compact ? "compact " : "stacked ") + juce::String (c.w) + " x " + juce::String (c.h)
                      + " at " + juce::String (c.scale));
        auto knob = make (widgettest::knobConfig ("OFFSET"), c.compact);
        // A slider tooltip is set so that layout can be seen copying it to the value box.
        knob->slider.setTooltip ("OFFSET tip");
        knob->uiScale = c.scale;
        knob->setBounds (0, 0, c.w, c.h);
        EXPECT_EQ (knob->getLabelArea(), c.caption);
        EXPECT_EQ (knob->slider.getBounds(), c.slider);
        EXPECT_EQ (knob->valueEntry.getBounds(), c.box);
        // The box scale follows uiScale clamped to 0.75..2.5; the cases here all lie within it.
        EXPECT_FLOAT_EQ (knob->valueEntry.getScale(), juce::jlimit (0.75f, 2.5f, c.scale));
        EXPECT_EQ (knob->valueEntry.getTooltip(), "OFFSET tip");
    }
}

TEST_F (Knob, StoredMarkDimsAndExplainsWithoutStoppingEdits)
{
    auto knob = make (widgettest::knobConfig ("OFFSET"));
    knob->slider.setTooltip ("OFFSET tip");
    knob->setBounds (0, 0, 140, 44);
    EXPECT_FALSE (knob->isStored());
    EXPECT_EQ (knob->getCaption(), "OFFSET");

    // Marking stored appends the mark to the caption, dims the slider to half and the box to 65 %
    // alpha, and adds the reason after "Stored:" in the box tooltip.
    knob->setStored (true, "Used elsewhere.");
    EXPECT_TRUE (knob->isStored());
    EXPECT_EQ (knob->getCaption(), "OFFSET " + middleDot + " STORED");
    EXPECT_NEAR (knob->slider.getAlpha(), 0.5f, 1.0f / 255.0f);
    EXPECT_NEAR (knob->valueEntry.getAlpha(), 0.65f, 1.0f / 255.0f);
    EXPECT_EQ (knob->valueEntry.getTooltip(), "OFFSET tip Stored: Used elsewhere.");

    // A stored knob still edits its parameter.
    auto& p = parameter ("thresholdOffset");
    host.clear();
    // A Ctrl-click at the slider centre on a stored knob; its events are cleared before the typing
    // check.
    knob->slider.mouseDown (feeltest::mouseAt (knob->slider, { 21, 22 }, feeltest::left | feeltest::ctrl));
    knob->slider.mouseUp (feeltest::mouseAt (knob->slider, { 21, 22 }, 0));
    feeltest::setPlain (p, 3.0f);
    host.clear();
    knob->valueEntry.mouseDown (feeltest::mouseAt (knob->valueEntry, { 40, 12 }, feeltest::left));
    knob->valueEntry.getEditor().setText ("-4.5", true);
    knob->valueEntry.getEditor().keyPressed (feeltest::key (juce::KeyPress::returnKey));
    misctest::pump(); // the editor reports Return asynchronously
    EXPECT_NEAR (feeltest::plainOf (p), -4.5f, 1e-4f);
    EXPECT_EQ (host.summary(), "b:thresholdOffset s:thresholdOffset e:thresholdOffset");

    // A later layout gives back the plain tooltip until the owner marks it again.
    knob->setBounds (0, 0, 150, 44);
    EXPECT_EQ (knob->valueEntry.getTooltip(), "OFFSET tip");
    EXPECT_TRUE (knob->isStored());

    // Unmarking ignores the reason text and restores the caption, full alpha and the plain
    // tooltip.
    knob->setStored (false, "ignored");
    EXPECT_EQ (knob->getCaption(), "OFFSET");
    EXPECT_FLOAT_EQ (knob->slider.getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ (knob->valueEntry.getAlpha(), 1.0f);
    EXPECT_EQ (knob->valueEntry.getTooltip(), "OFFSET tip");
}

// Glyphs the knob's own paint draws (children not included).
int captionGlyphs (ExactKnob& knob)
{
    // Records only the knob's own paint call and counts its drawGlyph operations, so child
    // components and colours play no part.
    juce::Image image (juce::Image::ARGB, knob.getWidth(), knob.getHeight(), true, juce::SoftwareImageType());
    drovel3::glass::test::RecordingContext context (image);
    juce::Graphics g (context);
    knob.paint (g);
    int n = 0;
    for (const auto& op : context.ops)
        n += op.kind == drovel3::glass::test::RecordingContext::Kind::drawGlyph ? 1 : 0;
    return n;
}

TEST_F (Knob, CaptionPaintsTheLabelAndTheStoredMarkCentredInItsRow)
{
    auto knob = make (widgettest::knobConfig ("OFFSET"), false);
    knob->setBounds (0, 0, 200, 120);
    // Six glyphs for OFFSET; stored adds one for the separator and six for STORED, thirteen in
    // all.
    EXPECT_EQ (captionGlyphs (*knob), 6);
    knob->setStored (true, "why");
    EXPECT_EQ (captionGlyphs (*knob), 13) << "OFFSET, the dot and STORED";

    // Too narrow: shortened with an ellipsis (three dots) instead of overflowing.
    knob->setBounds (0, 0, 40, 120);
    const auto narrow = captionGlyphs (*knob);
    EXPECT_LT (narrow, 13);
    // At least the three ellipsis dots remain.
    EXPECT_GE (narrow, 3);

    // Colour and place: the muted caption sits in the caption row, centred.
    knob->setStored (false, {});
    knob->setBounds (0, 0, 200, 120);
    const auto image = widgettest::paintOnBackdrop (*knob, 1.0f);
    const auto caption = widgettest::extremesIn (image, 1.0f, { 0, 0, 200, 15 });
    EXPECT_TRUE (widgettest::near (caption.brightest, palette::muted, 30));
    // The 70 px at each end of the caption row hold only the backdrop, so the text sits within the
    // middle 60 px.
    const auto leftEmpty = widgettest::extremesIn (image, 1.0f, { 0, 0, 70, 15 });
    const auto rightEmpty = widgettest::extremesIn (image, 1.0f, { 130, 0, 70, 15 });
    EXPECT_EQ (leftEmpty.brightest, wendrel::ui::theme::plotDeep);
    EXPECT_EQ (rightEmpty.brightest, wendrel::ui::theme::plotDeep);
}

TEST_F (Knob, PicturesStackedAndCompactPlainAndStored)
{
    widgettest::ScopedProductLook look;
    struct Shot { const char* name; bool compact; bool stored; int w, h; };
    const Shot shots[] = {
        { "knob-stacked-plain", false, false, 100, 120 },
        { "knob-stacked-stored", false, true, 100, 120 },
        { "knob-compact-plain", true, false, 160, 44 },
        { "knob-compact-stored", true, true, 160, 44 },
    };
    feeltest::setPlain (parameter ("thresholdOffset"), -3.5f);

    for (const auto& shot : shots)
    {
        auto knob = make (widgettest::knobConfig ("OFFSET"), shot.compact);
        knob->slider.setTooltip ("OFFSET tip");
        knob->setBounds (0, 0, shot.w, shot.h);
        knob->setStored (shot.stored, "Used when threshold mode is Relative; editing prepares that mode.");

        for (const auto scale : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (juce::String (shot.name) + " at " + juce::String (scale));
            const auto image = widgettest::paintOnBackdrop (*knob, scale);
            // Each shot is saved at scales 1 and 2 and must exist as a file.
            EXPECT_TRUE (widgettest::savePicture (image, shot.name, scale).existsAsFile());

            // The value box's dark glass, dimmed to 65 % over the backdrop when stored.
            const auto box = knob->valueEntry.getBounds().toFloat();
            // Sampled 3 px inside the box's left edge at mid height.
            const auto boxFill = widgettest::pixelAt (image, scale, box.getX() + 3.0f, box.getCentreY());
            // A stored box is drawn at 65 % alpha, so its fill is expected as the backdrop blended
            // 65 % toward the box colour.
            const auto expected = shot.stored ? wendrel::ui::theme::plotDeep.interpolatedWith (juce::Colour (0xff0b1015u), 0.65f)
                                              : juce::Colour (0xff0b1015u);
            EXPECT_TRUE (widgettest::near (boxFill, expected, 2)) << "value box fill";

            // The knob body is drawn in the slider's area, and dimmer when stored.
            const auto knobArea = knob->slider.getBounds().toFloat();
            const auto body = widgettest::extremesIn (image, scale, knobArea);
            // The brightest pixel in the slider area must exceed 0.3 perceived brightness in both
            // plain and stored shots.
            EXPECT_GT (body.brightest.getPerceivedBrightness(), 0.3f);
        }
    }
}
} // namespace
