/*
 * Renders a reference sheet of the glass look: chip painters, text buttons, combo boxes and a
 * pop-up menu, rotary and linear sliders, labels, and the look-and-feel's cached glow images, each
 * in a captioned cell on one image. Sheet is a layout cursor that places cells left to right,
 * wraps rows at the sheet width, and starts each section below the tallest cell of the previous
 * row. Host parents the live controls so they use the look-and-feel and, when a display exists,
 * can take keyboard focus. renderGlassSheet runs the section functions in order on one Sheet and
 * Host and crops the image to the height used. pictureOutputFolder and savePng choose where such
 * an image goes and write it as PNG.
 */
#include "GlassSheet.h"
#include "GrabFocus.h"

#include "toolkit/GlassChipPainters.h"
#include "toolkit/GlassLookAndFeel.h"
#include "toolkit/GlassPalette.h"

namespace drovel3::glass::test
{
namespace
{
// Sheet width in unscaled pixels. Cells wrap before the right margin at sheetWidth - 16.
constexpr int sheetWidth = 1180;
// Upper bound on the sheet height. The image is allocated at this height and later cropped to the
// used part.
constexpr int maxSheetHeight = 2000;
// Minimum cell width. Narrower content is centred inside a cell this wide.
constexpr int cellW = 128;
// Height reserved under each cell for its one-line caption.
constexpr int captionH = 16;

const juce::Colour productAccent { 0xff7ed4e6u };
const juce::Colour productAccentHi { 0xff9fdfecu };
// Start and end angles passed to setRotaryParameters for every knob on the sheet, symmetric about
// zero.
constexpr float rotaryStart = -2.3561945f;
constexpr float rotaryEnd = 2.3561945f;

// Hosts the real controls: on the desktop when there is one, so they can take
// the keyboard focus.
struct Host
{
    // With no display the window is never put on the desktop, and focus() then reports false. With
    // one, the dispatch loop runs for 30 ms so the new window is set up before any focus request.
    explicit Host (juce::LookAndFeel& lf)
    {
        top.setLookAndFeel (&lf);
        top.setBounds (0, 0, 600, 400);
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
        {
            top.addToDesktop (0);
            top.setVisible (true);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        }
    }

    // Clears the look-and-feel from any children still attached and takes the window off the
    // desktop if it was added, before clearing its own look-and-feel.
    ~Host()
    {
        for (auto* c : top.getChildren())
            c->setLookAndFeel (nullptr);
        if (top.isOnDesktop())
            top.removeFromDesktop();
        top.setLookAndFeel (nullptr);
    }

    // Every control sits at the origin; the position does not matter because Sheet paints each one
    // through a shifted origin.
    void add (juce::Component& c, int w, int h)
    {
        top.addAndMakeVisible (c);
        c.setBounds (0, 0, w, h);
    }

    bool focus (juce::Component& c)
    {
        // Without a desktop window this returns false without trying, and the section functions
        // caption the cell "focus (no display)".
        return top.isOnDesktop() && drovel3::glass::test::grabFocus (c);
    }

    void unfocus()
    {
        // Handing focus to the top component leaves the control unfocused for the cells painted
        // after it. The short dispatch lets the focus change be processed.
        top.setWantsKeyboardFocus (true);
        top.grabKeyboardFocus();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    juce::Component top;
};

// Holds a cursor (x, y) and rowHeight, the tallest cell plus caption in the current row. Every
// cell and section call moves the cursor, so the drawing order is the layout order.
class Sheet
{
public:
    Sheet (juce::Graphics& graphics, GlassLookAndFeel& lookAndFeel) : g (graphics), lf (lookAndFeel) {}

    void section (const juce::String& title)
    {
        // A new section moves down past the previous row plus 10 px only if that row held
        // anything, so the first title stays at y = 12. The title sits at y, its rule at y + 20,
        // and the cells start at y + 28.
        y += rowHeight > 0 ? rowHeight + 10 : 0;
        x = 16;
        rowHeight = 0;
        g.setColour (palette::textBright);
        g.setFont (makeKernedFont (12.0f, 0.12f, true));
        g.drawText (title.toUpperCase(), 16, y, sheetWidth - 32, 18, juce::Justification::left);
        g.setColour (palette::line);
        g.fillRect (16, y + 20, sheetWidth - 32, 1);
        y += 28;
    }

    // A cell of the given content size with a caption underneath.
    template <typename Paint>
    void cell (const juce::String& caption, int w, int h, Paint&& paint)
    {
        // Cells are at least cellW wide. For example, a 44 px knob gets a 128 px cell and is drawn
        // (128 - 44) / 2 = 42 px in from its left edge.
        const auto width = juce::jmax (w, cellW);
        // The cell wraps when it would cross x = 1164. With minimum-width cells each advance is
        // 136, so after eight cells x = 1104, and 1104 + 128 = 1232 forces a new row; eight such
        // cells fit per row.
        if (x + width > sheetWidth - 16)
        {
            y += rowHeight + 6;
            x = 16;
            rowHeight = 0;
        }

        {
            // The saved state restores the origin and clip after each cell. The clip reaches 10 px
            // beyond the content so drawing just outside the bounds stays visible.
            juce::Graphics::ScopedSaveState s (g);
            g.setOrigin (x + (width - w) / 2, y);
            g.reduceClipRegion (-10, -10, w + 20, h + 20);
            paint (g);
        }

        g.setColour (palette::muted);
        g.setFont (makeFont (11.0f, false));
        g.drawFittedText (caption, x, y + h + 2, width, captionH, juce::Justification::centredTop, 1);

        x += width + 8;
        // The row height counts the caption and a 4 px gap, so the next row or section clears the
        // captions.
        rowHeight = juce::jmax (rowHeight, h + captionH + 4);
    }

    void component (const juce::String& caption, juce::Component& c)
    {
        // Paints the live component with its current state and children; the true argument makes
        // the component's own alpha level ignored.
        cell (caption, c.getWidth(), c.getHeight(), [&c] (juce::Graphics& cg) { c.paintEntireComponent (cg, true); });
    }

    // Bottom of the last row including captions, which renderGlassSheet uses to crop the image.
    int bottom() const { return y + rowHeight; }

private:
    juce::Graphics& g;
    GlassLookAndFeel& lf;
    // The cursor starts 16 px in from the left and 12 px down, with an empty row.
    int x = 16, y = 12, rowHeight = 0;
};

void chipPainters (Sheet& sheet)
{
    sheet.section ("Chip painters");
    const juce::Rectangle<float> chip { 4, 4, 112, 28 };
    const auto a = palette::defaultAccent;
    const juce::Colour aHi { 0xffff7861u };

    sheet.cell ("glass", 120, 36, [&] (juce::Graphics& g) { paintGlassChip (g, chip, 14, false, false); });
    sheet.cell ("glass hover", 120, 36, [&] (juce::Graphics& g) { paintGlassChip (g, chip, 14, true, false); });
    sheet.cell ("glass down", 120, 36, [&] (juce::Graphics& g) { paintGlassChip (g, chip, 14, false, true); });
    sheet.cell ("glass r=8", 120, 36, [&] (juce::Graphics& g) { paintGlassChip (g, chip, 8, false, false); });
    sheet.cell ("lit", 120, 36, [&] (juce::Graphics& g) { paintLitChip (g, chip, a, aHi, 14, false); });
    sheet.cell ("lit down", 120, 36, [&] (juce::Graphics& g) { paintLitChip (g, chip, a, aHi, 14, true); });
    sheet.cell ("lit product", 120, 36, [&] (juce::Graphics& g) { paintLitChip (g, chip, productAccent, productAccentHi, 14, false); });
    sheet.cell ("lit product down", 120, 36, [&] (juce::Graphics& g) { paintLitChip (g, chip, productAccent, productAccentHi, 14, true); });

    // This component exists only to be disabled, so each DisabledFade below is given a disabled
    // component and paints its chip inside that fade's scope.
    juce::Component disabled;
    disabled.setEnabled (false);
    sheet.cell ("glass disabled", 120, 36, [&] (juce::Graphics& g)
    {
        DisabledFade fade (g, disabled);
        paintGlassChip (g, chip, 14, false, false);
    });
    sheet.cell ("lit disabled", 120, 36, [&] (juce::Graphics& g)
    {
        DisabledFade fade (g, disabled);
        paintLitChip (g, chip, a, aHi, 14, false);
    });
    // These cells exercise the edge cases: zero-size rectangles with zero radius, and 10 px high
    // pills with a radius of half their height.
    sheet.cell ("zero size", 120, 36, [&] (juce::Graphics& g)
    {
        paintLitChip (g, { 40, 18, 0, 0 }, a, aHi, 0, false);
        paintGlassChip (g, { 80, 18, 0, 0 }, 0, false, false);
    });
    sheet.cell ("tiny pills", 120, 36, [&] (juce::Graphics& g)
    {
        paintGlassChip (g, { 20, 12, 30, 10 }, 5, false, false);
        paintLitChip (g, { 70, 12, 30, 10 }, a, aHi, 5, false);
    });
}

void buttons (Sheet& sheet, Host& host)
{
    sheet.section ("Text buttons");
    juce::TextButton b ("LEARN");
    host.add (b, 112, 30);

    struct State { const char* caption; bool toggled; juce::Button::ButtonState state; bool enabled; };
    const State states[] = {
        { "normal", false, juce::Button::buttonNormal, true },
        { "hover", false, juce::Button::buttonOver, true },
        { "down", false, juce::Button::buttonDown, true },
        { "toggled", true, juce::Button::buttonNormal, true },
        { "toggled hover", true, juce::Button::buttonOver, true },
        { "toggled down", true, juce::Button::buttonDown, true },
        { "disabled", false, juce::Button::buttonNormal, false },
        { "disabled toggled", true, juce::Button::buttonNormal, false },
    };

    for (const auto& s : states)
    {
        b.setEnabled (s.enabled);
        b.setToggleState (s.toggled, juce::dontSendNotification);
        // setState forces the visual state, so hover and down can be painted without any mouse
        // input.
        b.setState (s.state);
        sheet.component (s.caption, b);
    }

    // The button is made enabled and normal again first, so the focus cells differ from each other
    // only in toggle state.
    b.setEnabled (true);
    b.setState (juce::Button::buttonNormal);
    for (const bool toggled : { false, true })
    {
        b.setToggleState (toggled, juce::dontSendNotification);
        const auto focused = host.focus (b);
        sheet.component (juce::String (toggled ? "toggled " : "") + (focused ? "focused" : "focus (no display)"), b);
    }
    host.unfocus();

    juce::TextButton wide ("A LONGER CAPTION THAT MUST FIT");
    host.add (wide, 150, 24);
    sheet.component ("fitted text", wide);
}

void comboAndMenu (Sheet& sheet, Host& host, GlassLookAndFeel& lf)
{
    sheet.section ("Combo boxes and pop-up menu");
    juce::ComboBox box;
    box.addItemList ({ "Smooth", "Split", "Surgical" }, 1);
    box.setSelectedId (3, juce::dontSendNotification);
    host.add (box, 150, 28);

    sheet.component ("normal", box);
    // drawComboBox is called directly with down set and an empty button area, because the live
    // combo box cannot be held down here.
    sheet.cell ("down (background only)", 150, 28, [&] (juce::Graphics& g) { lf.drawComboBox (g, 150, 28, true, 0, 0, 0, 0, box); });
    const auto focused = host.focus (box);
    sheet.component (focused ? "focused" : "focus (no display)", box);
    host.unfocus();
    box.setEnabled (false);
    sheet.component ("disabled", box);
    box.setEnabled (true);

    // A pop-up menu as JUCE draws it, with this look's colours and font.
    const juce::StringArray items { "Smooth", "Split", "Surgical", "", "Reset" };
    // The menu is drawn by hand: items stack from y = 4 at their ideal heights, and an empty
    // string becomes a separator. The flags mark item 1 highlighted and item 2 ticked, and only
    // the last item gets a shortcut text.
    sheet.cell ("pop-up menu (Split highlighted, Surgical ticked)", 180, 110, [&] (juce::Graphics& g)
    {
        g.reduceClipRegion (0, 0, 180, 110);
        lf.drawPopupMenuBackground (g, 180, 110);
        int itemY = 4;
        for (int i = 0; i < items.size(); ++i)
        {
            int w = 0, h = 0;
            const auto separator = items[i].isEmpty();
            lf.getIdealPopupMenuItemSize (items[i], separator, -1, w, h);
            lf.drawPopupMenuItem (g, { 0, itemY, 180, h }, separator, true, i == 1, i == 2, false, items[i],
                                  i == 4 ? "Ctrl+R" : "", nullptr, nullptr);
            itemY += h;
        }
    });
}

void rotaries (Sheet& sheet, Host& host, GlassLookAndFeel& lf)
{
    sheet.section ("Rotary sliders");
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setRotaryParameters (rotaryStart, rotaryEnd, true);
    knob.setRange (0.0, 1.0);
    host.add (knob, 110, 110);

    // 0.004 sits just above the minimum, beside exactly 0 and 1, to show how the value arc looks
    // when very short.
    for (const double v : { 0.0, 0.004, 0.35, 1.0 })
    {
        knob.setValue (v, juce::dontSendNotification);
        sheet.component ("value " + juce::String (v), knob);
    }

    knob.setValue (0.6, juce::dontSendNotification);
    const auto focused = host.focus (knob);
    sheet.component (focused ? "focused" : "focus (no display)", knob);
    host.unfocus();

    knob.setEnabled (false);
    sheet.component ("disabled", knob);
    knob.setEnabled (true);

    // The accent is shared by every later cell, so it is switched only for this cell and then set
    // back to the default pair.
    lf.setAccent (productAccent, productAccentHi);
    sheet.component ("product accent", knob);
    lf.setAccent (palette::defaultAccent, juce::Colour (0xffff7861u));

    juce::Slider small (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    small.setRotaryParameters (rotaryStart, rotaryEnd, true);
    host.add (small, 44, 44);
    small.setValue (0.6, juce::dontSendNotification);
    sheet.component ("44 px: no ticks", small);

    juce::Slider withBox (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    withBox.setRotaryParameters (rotaryStart, rotaryEnd, true);
    withBox.setRange (0.0, 24.0, 0.1);
    withBox.setTextValueSuffix (" dB");
    host.add (withBox, 110, 130);
    withBox.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 90, 20);
    withBox.setValue (6.0, juce::dontSendNotification);
    sheet.component ("value label", withBox);
    // The property is set before the text box style is applied again, this time at height 18.
    withBox.getProperties().set ("d3TightValue", true);
    withBox.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 90, 18);
    sheet.component ("d3TightValue", withBox);
    withBox.setEnabled (false);
    sheet.component ("disabled label", withBox);
}

void linears (Sheet& sheet, Host& host)
{
    sheet.section ("Linear sliders");
    juce::Slider h (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    h.setRange (0.0, 1.0);
    host.add (h, 200, 28);

    for (const double v : { 0.0, 0.5, 1.0 })
    {
        h.setValue (v, juce::dontSendNotification);
        sheet.component ("horizontal " + juce::String (v), h);
    }

    h.setValue (0.3, juce::dontSendNotification);
    const auto focused = host.focus (h);
    sheet.component (focused ? "focused" : "focus (no display)", h);
    host.unfocus();
    h.setEnabled (false);
    sheet.component ("disabled", h);

    juce::Slider thin (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    host.add (thin, 200, 14);
    thin.setValue (5.0, juce::dontSendNotification);
    sheet.component ("14 px high: 12 px thumb", thin);

    juce::Slider v (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    v.setRange (0.0, 1.0);
    host.add (v, 28, 120);
    v.setValue (0.3, juce::dontSendNotification);
    sheet.component ("vertical", v);

    juce::Slider bar (juce::Slider::LinearBar, juce::Slider::TextBoxLeft);
    bar.setRange (0.0, 100.0, 1.0);
    host.add (bar, 160, 26);
    bar.setValue (40.0, juce::dontSendNotification);
    sheet.component ("bar (JUCE V4)", bar);

    juce::Slider two (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox);
    two.setRange (0.0, 1.0);
    host.add (two, 160, 28);
    two.setMinAndMaxValues (0.2, 0.7, juce::dontSendNotification);
    sheet.component ("two-value (JUCE V4)", two);
}

void labelsAndKnobImages (Sheet& sheet, Host& host, GlassLookAndFeel& lf)
{
    sheet.section ("Labels and knob images");
    juce::Label label ("l", "Plain label");
    host.add (label, 120, 24);
    sheet.component ("label", label);
    label.setEnabled (false);
    sheet.component ("disabled label", label);

    for (const int size : { 5, 12, 20, 40, 66 })
        for (const float scale : { 1.0f, 2.0f })
        {
            const auto& img = lf.getGlowImage (size, scale);
            // Converts the image's pixel width to logical size. For example, an image 81 px wide
            // at scale 2 gives ceil(40.5) = 41, so 2x images are drawn at the same size as 1x
            // ones.
            const auto side = (int) std::ceil ((float) img.getWidth() / scale);
            sheet.cell (juce::String (size) + " px @" + juce::String (scale, 0) + "x", side, side, [&img, side] (juce::Graphics& g)
            {
                g.drawImage (img, juce::Rectangle<float> ((float) side, (float) side), juce::RectanglePlacement::stretchToFit);
            });
        }
}
} // namespace

juce::Image renderGlassSheet (float scale)
{
    GlassLookAndFeel lf;
    // The image is allocated at the full maximum height times the scale, e.g. 2360 x 4000 at scale
    // 2, and cropped once the used height is known.
    juce::Image image (juce::Image::ARGB, (int) std::ceil (sheetWidth * scale), (int) std::ceil (maxSheetHeight * scale), true);
    int usedHeight = maxSheetHeight;

    {
        // Host and Graphics live only inside this block. Host is destroyed here and the
        // GlassLookAndFeel declared before it outlives it, so its destructor clears the
        // look-and-feel while that object is still alive. Painting is finished before the crop.
        Host host (lf);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.fillAll (palette::base);

        Sheet sheet (g, lf);
        chipPainters (sheet);
        buttons (sheet, host);
        comboAndMenu (sheet, host, lf);
        rotaries (sheet, host, lf);
        linears (sheet, host);
        labelsAndKnobImages (sheet, host, lf);
        // The used height is the last row's bottom plus a 12 px margin, capped at the allocated
        // height.
        usedHeight = juce::jmin (maxSheetHeight, sheet.bottom() + 12);
    }

    // createCopy makes the cropped image its own copy rather than a view into the full-height
    // image.
    return image.getClippedImage ({ 0, 0, image.getWidth(), (int) std::ceil ((float) usedHeight * scale) })
        .createCopy();
}

juce::File pictureOutputFolder()
{
    // The WENDREL_TEST_OUTPUT_DIR environment variable wins. Otherwise the image goes next to the
    // test executable.
    const auto dir = juce::SystemStats::getEnvironmentVariable ("WENDREL_TEST_OUTPUT_DIR", {});
    return dir.isNotEmpty() ? juce::File (dir)
                            : juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
}

bool savePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // JUCE's FileOutputStream appends to an existing file, so an old picture is deleted first to
    // avoid writing after its data.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    // Returns false if the stream did not open or the PNG writer failed.
    return out.openedOk() && png.writeImageToStream (image, out);
}
} // namespace drovel3::glass::test
