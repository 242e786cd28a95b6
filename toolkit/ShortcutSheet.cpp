/*
 * Lays out and draws the shortcut overlay. resized() places a centred panel sized from the parent
 * and from the list's content height, then measures every row's key tokens to choose the key
 * column width. ListComponent::paint walks the same rows, with the same header and row heights as
 * contentHeight(), so those two must change together. Tokens with no lower-case letter are drawn
 * as outlined chips and the rest as plain words. The sheet closes through dismiss(), reached by
 * Escape or by a click outside the panel.
 */
#include "toolkit/ShortcutSheet.h"

#include "toolkit/AccessibleText.h"
#include "toolkit/GlassPalette.h"

#include <algorithm>
#include <cmath>

namespace drovel3::ui
{
namespace
{
namespace palette = glass::palette;

// Used both by contentHeight() and by paint(); the list's height and its drawing stay in step only
// while both use it.
constexpr int rowHeight = 25;
constexpr int firstHeaderHeight = 24;
// paint() adds 10 px of gap and then the 24 px header, which matches these 34 px.
constexpr int laterHeaderHeight = 34; // header plus the gap above it
constexpr int tokenGap = 4;
constexpr int chipPadding = 12;

juce::Font plainKeyFont() { return glass::makeFont (11.5f, false); }
juce::Font chipFont()     { return glass::makeKernedFont (9.5f, 0.08f, true); }

const juce::String& sheetTooltip()
{
    static const juce::String tip (juce::CharPointer_UTF8 (
        "KEYBOARD SHORTCUTS \xe2\x80\x94 gesture and key guide; Esc or click outside closes"));
    return tip;
}
} // namespace

//==============================================================================
ShortcutSheet::ListComponent::~ListComponent() = default;

// Consecutive spaces keep empty tokens: "A  B" gives "A", "", "B", and an empty string gives one
// empty token. An empty token is drawn as plain text of zero width but still adds a tokenGap.
juce::StringArray ShortcutSheet::ListComponent::splitKeyTokens (const juce::String& keys)
{
    juce::StringArray tokens;
    int start = 0;
    for (;;)
    {
        const int space = keys.indexOfChar (start, ' ');
        if (space < 0)
        {
            tokens.add (keys.substring (start));
            return tokens;
        }
        tokens.add (keys.substring (start, space));
        start = space + 1;
    }
}

bool ShortcutSheet::ListComponent::isKeyChip (const juce::String& token)
{
    if (token.isEmpty() || token == "+")
        return false;

    // A token with no lower-case ASCII letter is a chip, so "SHIFT", "ESC" and "ARROWS" become
    // chips while "Drag" and "drag" stay plain; the lone "+" stays plain by the check above.
    return ! token.containsAnyOf ("abcdefghijklmnopqrstuvwxyz");
}

float ShortcutSheet::ListComponent::tokenWidth (const juce::String& token)
{
    if (isKeyChip (token))
        return chipFont().getStringWidthFloat (token) + (float) chipPadding;

    return plainKeyFont().getStringWidthFloat (token);
}

// Example: two sections of three rows each give 24 + 3×25 + 34 + 3×25 + 4 = 212. If the first rows
// have an empty section they get no header, exactly as in paint().
int ShortcutSheet::ListComponent::contentHeight() const
{
    int total = 0;
    juce::String section;
    for (const auto& row : rows)
    {
        if (row.section != section)
        {
            section = row.section;
            total += total == 0 ? firstHeaderHeight : laterHeaderHeight;
        }
        total += rowHeight;
    }
    return total + 4;
}

void ShortcutSheet::ListComponent::paint (juce::Graphics& g)
{
    const float width = (float) getWidth();
    const float colWidth = (float) keyColumnWidth;
    const auto headerFont = glass::makeKernedFont (9.5f, 0.18f, true);
    const auto plainFont = plainKeyFont();
    const auto keyChipFont = chipFont();
    const auto descriptionFont = glass::makeFont (13.0f, false);

    float y = 0.0f;
    juce::String section;

    for (const auto& row : rows)
    {
        if (row.section != section)
        {
            section = row.section;
            // Only sections after the first get the extra 10 px, which matches laterHeaderHeight
            // in contentHeight().
            if (y > 0.0f)
                y += 10.0f;

            const auto header = section.toUpperCase();
            // The header is capped at the list width, with 2 px of slack so that the measured text
            // is not clipped.
            const float hw = std::min (width, headerFont.getStringWidthFloat (header) + 2.0f);
            g.setColour (palette::muted);
            g.setFont (headerFont);
            g.drawText (header, juce::Rectangle<float> (0.0f, y, hw, 24.0f),
                        juce::Justification::centredLeft, true);

            // The rule after the header follows an 8 px gap and is drawn only when more than 1 px
            // of width remains.
            const float gap = std::min (width - hw, 8.0f);
            const float rest = width - hw - gap;
            if (rest > 1.0f)
            {
                g.setColour (palette::line);
                g.fillRect (juce::Rectangle<float> (hw + gap, y + 11.5f, rest, 1.0f));
            }
            y += 24.0f;
        }

        float x = 0.0f;
        for (const auto& token : splitKeyTokens (row.keys))
        {
            const float w = tokenWidth (token);
            if (isKeyChip (token))
            {
                // A 17 px chip starting 3.5 px down sits centred in the 25 px row.
                const juce::Rectangle<float> chip (x, y + 3.5f, w, 17.0f);
                g.setColour (palette::panel);
                g.fillRoundedRectangle (chip, 4.0f);
                g.setColour (palette::rim);
                // The outline is inset by half a pixel and shrunk, so that the 1 px stroke stays
                // within the filled chip.
                g.drawRoundedRectangle ({ x + 0.5f, y + 4.0f, std::max (0.0f, w - 1.0f), 16.0f }, 4.0f, 1.0f);
                g.setColour (palette::text);
                g.setFont (keyChipFont);
                g.drawText (token, chip, juce::Justification::centred, true);
            }
            else
            {
                g.setColour (palette::muted);
                g.setFont (plainFont);
                g.drawText (token, juce::Rectangle<float> (x, y, w + 2.0f, (float) rowHeight),
                            juce::Justification::centredLeft, true);
            }
            // Advances by the same width plus gap that resized() sums, so the measured column
            // width matches what is drawn.
            x += w + (float) tokenGap;
        }

        g.setColour (palette::text);
        g.setFont (descriptionFont);
        // The description starts 14 px right of the key column and is clipped to the remaining
        // width.
        g.drawText (row.description,
                    juce::Rectangle<float> (colWidth + 14.0f, y,
                                            std::max (0.0f, width - colWidth - 14.0f), (float) rowHeight),
                    juce::Justification::centredLeft, true);

        y += (float) rowHeight;
    }
}

//==============================================================================
ShortcutSheet::ShortcutSheet()
{
    glass::setAccessibleText (*this, "Keyboard shortcuts", "The plugin's shortcut and gesture guide");
    setWantsKeyboardFocus (true);
    setTooltip (sheetTooltip());

    addAndMakeVisible (viewport);
    // false: the list is a member of the sheet, so the viewport must not delete it.
    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (scrollBarThickness);

    auto& bar = viewport.getVerticalScrollBar();
    bar.setColour (juce::ScrollBar::thumbColourId, palette::dim);
    bar.setColour (juce::ScrollBar::trackColourId, palette::transparent);
    bar.setColour (juce::ScrollBar::backgroundColourId, palette::transparent);
}

ShortcutSheet::~ShortcutSheet()
{
    // Members are destroyed in reverse order, list before viewport, so the viewport is detached
    // here and never refers to the destroyed list.
    viewport.setViewedComponent (nullptr, false);
}

void ShortcutSheet::show (const ShortcutList& table)
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());

    // A copy, so the caller's table may change or go away while the sheet is open.
    list.rows = table.rows;
    // setBounds above may already have run resized() with the old rows, so the layout is redone
    // for the new ones.
    if (getWidth() > 0)
        resized();

    setVisible (true);
    toFront (false);
    if (isShowing()) // an editor off screen cannot take the focus yet
        grabKeyboardFocus();
}

void ShortcutSheet::dismiss()
{
    setVisible (false);

    // Run a copy: the callback may delete this sheet.
    if (auto callback = onDismiss)
        callback();
}

void ShortcutSheet::mouseDown (const juce::MouseEvent& event)
{
    // Clicks on the panel's margin are ignored; only a click on the dimmed area closes the sheet.
    if (panelBounds.toFloat().contains (event.position))
        return;

    dismiss();
}

void ShortcutSheet::paint (juce::Graphics& g)
{
    // Dims the whole editor behind the panel.
    g.fillAll (palette::black.withAlpha ((juce::uint8) 0x8c));

    const auto panel = panelBounds.toFloat();
    juce::Path path;
    path.addRoundedRectangle (panel, 10.0f);

    juce::DropShadow (palette::black.withAlpha ((juce::uint8) 0x80), 22, { 0, 8 }).drawForPath (g, path);

    g.setGradientFill (juce::ColourGradient (palette::tooltipTop.brighter (0.05f).withAlpha ((juce::uint8) 0xfb),
                                             panel.getCentreX(), panel.getY(),
                                             palette::ink.withAlpha ((juce::uint8) 0xfb),
                                             panel.getCentreX(), panel.getBottom(), false));
    g.fillPath (path);

    {
        juce::Graphics::ScopedSaveState saved (g);
        // The highlight line is clipped to the rounded panel so that it cannot poke past the
        // corners.
        g.reduceClipRegion (path);
        g.setColour (palette::white.withAlpha ((juce::uint8) 0x0e));
        g.fillRect (juce::Rectangle<float> (panel.getX() + 6.0f, panel.getY() + 0.8f, panel.getWidth() - 12.0f, 1.0f));
    }

    g.setColour (palette::rim);
    g.strokePath (path, juce::PathStrokeType (1.0f));

    const float px = panel.getX(), py = panel.getY(), pw = panel.getWidth(), ph = panel.getHeight();
    const float textWidth = std::max (0.0f, pw - 44.0f);

    g.setColour (palette::muted);
    g.setFont (glass::makeKernedFont (11.0f, 0.22f, true));
    g.drawText ("KEYBOARD SHORTCUTS",
                juce::Rectangle<float> (px + 22.0f, py + 14.0f, textWidth, std::max (0.0f, std::min (ph, 40.0f) - 14.0f)),
                juce::Justification::centredLeft, true);

    // The footer uses the bottom 32 px, shrinking with a shorter panel.
    const float m = std::min (ph, 32.0f);
    g.setColour (palette::dim);
    g.setFont (glass::makeKernedFont (9.5f, 0.1f, true));
    g.drawText ("ESC OR CLICK OUTSIDE TO CLOSE",
                juce::Rectangle<float> (px + 22.0f, py + ph - m, textWidth, std::max (0.0f, m - 14.0f)),
                juce::Justification::centredLeft, true);
}

bool ShortcutSheet::keyPressed (const juce::KeyPress& key)
{
    // Mouse buttons are removed first, so a held button does not stop Escape. Escape with any
    // modifier key goes unhandled and passes on to other listeners.
    if (key.getKeyCode() == juce::KeyPress::escapeKey
        && ! key.getModifiers().withoutMouseButtons().isAnyModifierKeyDown())
    {
        dismiss();
        return true;
    }
    return false;
}

void ShortcutSheet::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int content = list.contentHeight();

    // Example: a width of 800 gives min(740, 620) = 620. A width of 300 gives 240, raised to 280,
    // which is wider than the parent.
    const int pw = std::max (280, std::min (w - 60, 620));
    // Example: a height of 500 and content of 212 give min(400, 284) = 284, so the viewport is 284
    // − 72 = 212 tall, exactly the content.
    const int ph = std::max (97, std::min ((int) (0.8 * h), content + 72));
    panelBounds = { (w - pw) / 2, (h - ph) / 2, pw, ph };

    // 40 px at the top hold the title and 32 px at the bottom hold the footer, which is the 72
    // subtracted here.
    viewport.setBounds (panelBounds.getX() + 22, panelBounds.getY() + 40, std::max (0, pw - 44), ph - 72);

    float widest = 0.0f;
    for (const auto& row : list.rows)
    {
        float sum = 0.0f;
        for (const auto& token : ListComponent::splitKeyTokens (row.keys))
            sum += ListComponent::tokenWidth (token) + (float) tokenGap;
        widest = std::max (widest, sum);
    }
    // Example: the widest row measures 97.3, which rounds up to 98 and is then clamped to 110.
    list.keyColumnWidth = list.rows.empty() ? 110 : std::clamp ((int) std::ceil (widest), 110, 240);

    // Keeps the list's current position, which is the scroll offset, and leaves room for the
    // scroll bar plus 2 px, with a floor of 50 px.
    list.setBounds (list.getX(), list.getY(),
                    std::max (50, viewport.getWidth() - scrollBarThickness - 2), content);
}

void ShortcutSheet::parentSizeChanged()
{
    // Whenever the parent resizes, the sheet covers it again; setBounds then re-runs resized().
    if (auto* parent = getParentComponent())
        setBounds (0, 0, parent->getWidth(), parent->getHeight());
}
} // namespace drovel3::ui
