/*
 * Tests GlassLookAndFeel by checking its colour table, its fonts and label-font rules, and by
 * comparing the drawing calls it makes with the calls the chip painters make for the same
 * geometry. record paints through a RecordingContext over a grey image and returns the captured
 * operations. inner removes the outer save/restore pair the look-and-feel adds around a painter.
 * expectSameCalls then compares two lists entry by entry on kind, fill, path and rectangle.
 * glyphColours reduces a list to its run of text colours, so colour checks do not depend on text
 * layout. Tests that attach the look-and-feel to a component detach it before they return.
 */
#include "toolkit/GlassChipPainters.h"
#include "toolkit/GlassLookAndFeel.h"
#include "toolkit/GlassPalette.h"

#include "GlassTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using namespace drovel3::glass;
using namespace drovel3::glass::test;
using Kind = RecordingContext::Kind;

// Highlight half of the default accent pair, the same value getAccentHighlight reports after
// construction; the button-background test passes it to paintLitChip to build the expected calls
// for a toggled button.
const juce::Colour defaultAccentHi { 0xffff7861u };

// Paints through a recording context over a grey image; returns the calls.
template <typename Paint>
std::vector<RecordingContext::Op> record (Paint&& paint, int w = 240, int h = 120)
{
    // The grey backing image gives the recording context a real target of the requested size; only
    // the recorded operations are returned, not the pixels.
    auto img = solidImage (w, h, juce::Colour (0xff808080u));
    RecordingContext ctx (img);
    {
        // The Graphics lives only inside this block, so all painting through it has finished
        // before ctx.ops is copied out.
        juce::Graphics g (ctx);
        paint (g);
    }
    return ctx.ops;
}

// The calls between the painter's own save/fade and restore, i.e. without the
// outermost saveState and restoreState.
std::vector<RecordingContext::Op> inner (std::vector<RecordingContext::Op> ops)
{
    // A look-and-feel method wraps the chip painter in one more saveState/restoreState pair than
    // the painter emits on its own; stripping that pair lets the two lists line up, e.g. [save,
    // fill, stroke, restore] becomes [fill, stroke].
    EXPECT_GE (ops.size(), 2u);
    EXPECT_EQ ((int) ops.front().kind, (int) Kind::saveState);
    EXPECT_EQ ((int) ops.back().kind, (int) Kind::restoreState);
    return { ops.begin() + 1, ops.end() - 1 };
}

void expectSameCalls (const std::vector<RecordingContext::Op>& a, const std::vector<RecordingContext::Op>& b,
                      const std::string& what)
{
    // ASSERT ends the comparison when the lengths differ, so the indexed loop below only runs over
    // lists of equal size.
    ASSERT_EQ (a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ ((int) a[i].kind, (int) b[i].kind) << what << " " << i;
        // Fills are compared with operator==, and describe turns both sides into text so a
        // mismatch says which gradient or colour differed.
        EXPECT_TRUE (a[i].fill == b[i].fill) << what << " " << i << ": " << describe (a[i].fill) << " vs " << describe (b[i].fill);
        EXPECT_EQ (a[i].path.toString(), b[i].path.toString()) << what << " " << i;
        EXPECT_EQ (a[i].rect, b[i].rect) << what << " " << i;
    }
}

// Adjacent glyphs of one colour collapse into a single entry. For example, red, red, blue, blue
// gives {red, blue}, and red, blue, red gives {red, blue, red}. A text drawn once therefore yields
// one colour, and a shadow pass followed by an ink pass yields two.
std::vector<juce::Colour> glyphColours (const std::vector<RecordingContext::Op>& ops)
{
    std::vector<juce::Colour> result;
    for (const auto& op : ops)
        if (op.kind == Kind::drawGlyph && (result.empty() || result.back() != op.fill.colour))
            result.push_back (op.fill.colour);
    return result;
}

TEST (GlassLookAndFeel, ConstructorSetsTheGlassColours)
{
    GlassLookAndFeel lf;
    struct Row { int id; juce::uint32 argb; };
    // The alpha bytes on the accent-derived rows (0xe6 for the menu highlight, 0x59 for the text
    // highlight) are part of the expected value; the setAccent test checks that the same alphas
    // carry over to a new accent.
    const Row rows[] = {
        { juce::ResizableWindow::backgroundColourId, 0xff050608u },
        { juce::Label::textColourId, 0xffc4cad3u },
        { juce::Label::textWhenEditingColourId, 0xfff2f5f8u },
        { juce::Slider::textBoxBackgroundColourId, 0x00000000u },
        { juce::Slider::textBoxOutlineColourId, 0x00000000u },
        { juce::Slider::textBoxTextColourId, 0xfff2f5f8u },
        { juce::TextEditor::backgroundColourId, 0xff1b1f26u },
        { juce::TextEditor::outlineColourId, 0x00000000u },
        { juce::TextEditor::focusedOutlineColourId, 0x00000000u },
        { juce::TextEditor::textColourId, 0xfff2f5f8u },
        { juce::ComboBox::backgroundColourId, 0xff1b1f26u },
        { juce::ComboBox::outlineColourId, 0x00000000u },
        { juce::ComboBox::textColourId, 0xffc4cad3u },
        { juce::ComboBox::arrowColourId, 0xff79818cu },
        { juce::PopupMenu::backgroundColourId, 0xff1b1f26u },
        { juce::PopupMenu::textColourId, 0xffc4cad3u },
        // The default accent pair.
        { juce::PopupMenu::highlightedBackgroundColourId, 0xe6ff4a2bu },
        { juce::PopupMenu::highlightedTextColourId, 0xff0b0d11u },
        { juce::TextEditor::highlightColourId, 0x59ff4a2bu },
        { juce::CaretComponent::caretColourId, 0xffff4a2bu },
    };

    for (const auto& row : rows)
        EXPECT_EQ (lf.findColour (row.id).getARGB(), row.argb) << juce::String::toHexString (row.id);

    EXPECT_EQ (lf.getAccent().getARGB(), 0xffff4a2bu);
    EXPECT_EQ (lf.getAccentHighlight().getARGB(), 0xffff7861u);
}

TEST (GlassLookAndFeel, SetAccentUpdatesTheAccentColours)
{
    GlassLookAndFeel lf;
    // After setAccent, each accent-derived colour id keeps its alpha but takes the new RGB, e.g.
    // 0xe6 with 7ed4e6 gives 0xe67ed4e6. The menu's highlighted text stays at ink whatever the
    // accent.
    lf.setAccent (juce::Colour (0xff7ed4e6u), juce::Colour (0xff9fdfecu));

    EXPECT_EQ (lf.getAccent().getARGB(), 0xff7ed4e6u);
    EXPECT_EQ (lf.getAccentHighlight().getARGB(), 0xff9fdfecu);
    EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0xe67ed4e6u);
    EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedTextColourId).getARGB(), 0xff0b0d11u);
    EXPECT_EQ (lf.findColour (juce::TextEditor::highlightColourId).getARGB(), 0x597ed4e6u);
    EXPECT_EQ (lf.findColour (juce::CaretComponent::caretColourId).getARGB(), 0xff7ed4e6u);
}

TEST (GlassLookAndFeel, Fonts)
{
    GlassLookAndFeel lf;
    juce::TextButton button ("b");
    juce::ComboBox combo;

    struct Case { const char* what; juce::Font font; float height, kerning; bool bold; };
    // The two button cases request heights 20 and 60 and both expect 10.5, so the button font
    // height does not follow the requested height.
    const Case cases[] = {
        { "button 20", lf.getTextButtonFont (button, 20), 10.5f, 0.08f, true },
        { "button 60", lf.getTextButtonFont (button, 60), 10.5f, 0.08f, true },
        { "combo", lf.getComboBoxFont (combo), 10.5f, 0.06f, true },
        { "popup", lf.getPopupMenuFont(), 13.0f, 0.0f, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height) << c.what;
        EXPECT_FLOAT_EQ (c.font.getExtraKerningFactor(), c.kerning) << c.what;
        EXPECT_EQ (c.font.getTypefaceStyle(), c.bold ? "Bold" : "Regular") << c.what;
        EXPECT_EQ (c.font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName()) << c.what;
    }
}

TEST (GlassLookAndFeel, LabelFontFollowsTheParentSlider)
{
    GlassLookAndFeel lf;
    juce::Slider slider;
    slider.setLookAndFeel (&lf);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 20);

    // Setting a text box style gives the slider a Label child. The loop keeps the last Label it
    // finds, which is the value label whose font is tested.
    juce::Label* valueLabel = nullptr;
    for (auto* child : slider.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            valueLabel = l;
    ASSERT_NE (valueLabel, nullptr);

    EXPECT_FLOAT_EQ (sliderValueFontHeight (slider), 13.5f);
    EXPECT_FLOAT_EQ (lf.getLabelFont (*valueLabel).getHeight(), 13.5f);
    EXPECT_EQ (lf.getLabelFont (*valueLabel).getTypefaceStyle(), "Bold");

    // The d3TightValue property on the parent slider switches the value font from 13.5 to 10.5.
    // Setting the property back to false restores 13.5, so the look-and-feel reads the property on
    // each call.
    slider.getProperties().set ("d3TightValue", true);
    EXPECT_FLOAT_EQ (sliderValueFontHeight (slider), 10.5f);
    EXPECT_FLOAT_EQ (lf.getLabelFont (*valueLabel).getHeight(), 10.5f);

    slider.getProperties().set ("d3TightValue", false);
    EXPECT_FLOAT_EQ (sliderValueFontHeight (slider), 13.5f);

    // A label that is not inside a slider gets its own font back unchanged, italic 17 here.
    juce::Label plain;
    plain.setFont (juce::Font (17.0f, juce::Font::italic));
    EXPECT_TRUE (lf.getLabelFont (plain) == plain.getFont());

    slider.setLookAndFeel (nullptr);
}

TEST (GlassLookAndFeel, SliderTextBoxColours)
{
    GlassLookAndFeel lf;
    juce::Slider slider;
    // createSliderTextBox returns a new Label that the caller owns, hence the unique_ptr. It is
    // transparent until edited, and then shows a panel background with an accent outline at alpha
    // 0x99.
    std::unique_ptr<juce::Label> label (lf.createSliderTextBox (slider));

    EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_EQ (label->findColour (juce::Label::textColourId).getARGB(), 0xfff2f5f8u);
    EXPECT_EQ (label->findColour (juce::Label::backgroundColourId).getARGB(), 0u);
    EXPECT_EQ (label->findColour (juce::Label::outlineColourId).getARGB(), 0u);
    EXPECT_EQ (label->findColour (juce::Label::backgroundWhenEditingColourId).getARGB(), 0xff1b1f26u);
    EXPECT_EQ (label->findColour (juce::Label::outlineWhenEditingColourId).getARGB(), 0x99ff4a2bu);
}

// Button backgrounds: lit chip when toggled (highlight ignored), glass chip otherwise.
TEST (GlassLookAndFeel, ButtonBackgroundUsesTheChipPainters)
{
    GlassLookAndFeel lf;
    juce::TextButton button ("Go");
    button.setBounds (0, 0, 120, 30);
    // Chip size is the button size less 2 px on each side: 120 - 4 = 116 and 30 - 4 = 26. The lit
    // chip is inset a further 0.6, giving x = 2.6 and width 114.8, and the radius h / 2 = 13 makes
    // a full pill.
    const float w = 116.0f, h = 26.0f;

    // All eight state combinations are run. A toggled button always matches the lit chip, whatever
    // the highlighted flag, while down is passed to both painters.
    for (const bool toggled : { false, true })
        for (const bool highlighted : { false, true })
            for (const bool down : { false, true })
            {
                button.setToggleState (toggled, juce::dontSendNotification);
                const auto drawn = inner (record ([&] (juce::Graphics& g)
                                                  { lf.drawButtonBackground (g, button, juce::Colours::red, highlighted, down); }));
                const auto expected = record ([&] (juce::Graphics& g)
                {
                    if (toggled)
                        paintLitChip (g, { 2.6f, 2.6f, w - 1.2f, h - 1.2f }, juce::Colour (0xffff4a2bu), defaultAccentHi, h / 2, down);
                    else
                        paintGlassChip (g, { 2.0f, 2.0f, w, h }, h / 2, highlighted, down);
                });
                expectSameCalls (drawn, expected, std::string ("toggled ") + (toggled ? "1" : "0")
                                                      + " hl " + (highlighted ? "1" : "0") + " down " + (down ? "1" : "0"));
            }
}

TEST (GlassLookAndFeel, ButtonTextColours)
{
    GlassLookAndFeel lf;
    juce::TextButton button ("SOLO");
    button.setBounds (0, 0, 120, 30);
    const juce::Colour accent (0xffff4a2bu);

    struct Case { bool toggled, highlighted; std::vector<juce::Colour> colours; };
    // A toggled button's text is drawn twice: a shadow in the accent darkened 0.55 at alpha 0x8c,
    // then the same text in ink. Highlight changes only the untoggled colour, from text to
    // textBright.
    const Case cases[] = {
        { false, false, { palette::text } },
        { false, true, { palette::textBright } },
        { true, false, { accent.darker (0.55f).withAlpha ((juce::uint8) 0x8c), palette::ink } },
        { true, true, { accent.darker (0.55f).withAlpha ((juce::uint8) 0x8c), palette::ink } },
    };

    for (const auto& c : cases)
    {
        button.setToggleState (c.toggled, juce::dontSendNotification);
        const auto ops = record ([&] (juce::Graphics& g) { lf.drawButtonText (g, button, c.highlighted, false); });
        const auto colours = glyphColours (ops);
        ASSERT_EQ (colours.size(), c.colours.size()) << c.toggled << c.highlighted;
        for (size_t i = 0; i < colours.size(); ++i)
            EXPECT_EQ (colours[i], c.colours[i]) << c.toggled << c.highlighted << " " << i;

        if (c.toggled)
        {
            // The shadow copy sits exactly one pixel below the ink copy.
            std::vector<float> ys;
            for (const auto& op : ops)
                if (op.kind == Kind::drawGlyph)
                    ys.push_back (op.transform.getTranslationY());
            // The glyphs are split evenly between the two passes, so index size / 2 is the first
            // ink glyph and ys.front() is the first shadow glyph; an odd count would make that
            // pairing wrong.
            ASSERT_EQ (ys.size() % 2, 0u);
            EXPECT_FLOAT_EQ (ys.front() - ys[ys.size() / 2], 1.0f);
        }
    }
}

TEST (GlassLookAndFeel, DisabledButtonIsFaded)
{
    GlassLookAndFeel lf;
    juce::TextButton button ("Off");
    button.setBounds (0, 0, 100, 24);

    for (const bool enabled : { true, false })
    {
        button.setEnabled (enabled);
        for (const auto& ops : { record ([&] (juce::Graphics& g) { lf.drawButtonBackground (g, button, {}, false, false); }),
                                 record ([&] (juce::Graphics& g) { lf.drawButtonText (g, button, false, false); }) })
        {
            // ops[0] is the outer saveState, so the fade layer, when present, is the second
            // operation. Its matching endLayer comes just before the final restoreState.
            ASSERT_GE (ops.size(), 3u);
            EXPECT_EQ (ops[1].kind == Kind::beginLayer, ! enabled);
            if (! enabled)
            {
                EXPECT_FLOAT_EQ (ops[1].opacity, 0.38f);
                EXPECT_EQ ((int) ops[ops.size() - 2].kind, (int) Kind::endLayer);
            }
        }
    }
}

TEST (GlassLookAndFeel, ComboBoxIsAGlassChipWithAChevron)
{
    GlassLookAndFeel lf;
    juce::ComboBox box;
    box.setBounds (0, 0, 160, 28);
    // The 160 x 28 box is inset by 0.8 on each side: 160 - 1.6 = 158.4 and 28 - 1.6 = 26.4. The
    // chip radius is fixed at 8 rather than half the height.
    const float w = 158.4f, h = 26.4f;

    for (const bool down : { false, true })
    {
        const auto drawn = record ([&] (juce::Graphics& g) { lf.drawComboBox (g, 160, 28, down, 130, 0, 30, 28, box); });
        auto expected = record ([&] (juce::Graphics& g) { paintGlassChip (g, { 0.8f, 0.8f, w, h }, 8.0f, false, down); });

        // The combo box emits exactly the glass chip's calls plus one final operation, the
        // chevron.
        ASSERT_EQ (drawn.size(), expected.size() + 1);
        expectSameCalls ({ drawn.begin(), drawn.end() - 1 }, expected, down ? "down" : "up");

        // The chevron apex lands at ax = 158.4 + 0.8 - 14 = 145.2 and ay = 13.2 + 1.3 = 14.5. The
        // arms run to (141.2, 12.5) and (149.2, 12.5), and the stroke is compared as the filled
        // outline of a 1.6 px rounded stroke.
        const auto ax = w + 0.8f - 14.0f, ay = h / 2 + 1.3f;
        juce::Path chevron;
        chevron.startNewSubPath (ax - 4, ay - 2);
        chevron.lineTo (ax, ay + 2.5f);
        chevron.lineTo (ax + 4, ay - 2);
        const auto& last = drawn.back();
        EXPECT_EQ (last.path.toString(),
                   stroked (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)).toString());
        EXPECT_EQ (last.fill.colour, palette::muted);
    }
}

TEST (GlassLookAndFeel, SliderValueLabel)
{
    GlassLookAndFeel lf;
    juce::Slider slider;
    slider.setLookAndFeel (&lf);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 20);
    slider.setBounds (0, 0, 100, 120);
    slider.setValue (3.0);

    juce::Label* label = nullptr;
    for (auto* child : slider.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            label = l;
    ASSERT_NE (label, nullptr);

    for (const bool enabled : { true, false })
    {
        slider.setEnabled (enabled);
        const auto ops = record ([&] (juce::Graphics& g) { lf.drawLabel (g, *label); });
        const auto colours = glyphColours (ops);
        ASSERT_EQ (colours.size(), 1u);
        // The disabled value label uses textBright with alpha 0x66 instead of going through a fade
        // layer.
        EXPECT_EQ (colours.front().getARGB(), enabled ? 0xfff2f5f8u : 0x66f2f5f8u);
        // No background, outline or fade: only glyphs.
        for (const auto& op : ops)
            EXPECT_EQ ((int) op.kind, (int) Kind::drawGlyph);
    }

    slider.setEnabled (true);
    label->showEditor();
    ASSERT_TRUE (label->isBeingEdited());
    // While the label is being edited, drawLabel records nothing, leaving the editor to draw
    // itself.
    EXPECT_TRUE (record ([&] (juce::Graphics& g) { lf.drawLabel (g, *label); }).empty());
    label->hideEditor (true);

    // A label elsewhere is drawn by LookAndFeel_V4: background fill and outline rectangle.
    juce::Label plain ("p", "Hello");
    plain.setBounds (0, 0, 80, 20);
    plain.setColour (juce::Label::backgroundColourId, juce::Colours::blue);
    plain.setLookAndFeel (&lf);
    const auto plainOps = record ([&] (juce::Graphics& g) { lf.drawLabel (g, plain); });
    const auto plainFills = RecordingContext::fillsOf (plainOps);
    ASSERT_FALSE (plainFills.empty());
    EXPECT_EQ (plainFills.front().fill.colour, juce::Colours::blue);
    EXPECT_EQ (glyphColours (plainOps).front(), palette::text);
    plain.setLookAndFeel (nullptr);

    slider.setLookAndFeel (nullptr);
}
} // namespace
