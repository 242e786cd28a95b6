/*
 * A parameter value box that keeps a plain-value copy of the parameter through a
 * ParameterAttachment, which repaints it on every change. A click or Return opens a TextEditor
 * with the formatted value, and commitEdit parses, range-checks and snaps what was typed before
 * sending it to the host as one gesture. Wheel and arrow keys step the value through the
 * GestureCoalescer, and a reset-click sends the parameter's default. Every entry point asks
 * canEdit and runs onInteraction first, and SafePointers guard each step after code that may
 * delete the box.
 */
#include "toolkit/ParameterValueEntry.h"

#include "toolkit/GlassPalette.h"
#include "toolkit/NearlyEqual.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <locale.h>
#include <stdlib.h>

namespace drovel3::ui
{
namespace
{
// strtod in the "C" locale, so a host's locale can never make the comma the decimal point.
double strtodC (const char* text, char** end)
{
   #if JUCE_WINDOWS
    // Created once on first use and reused by every later call, so parsing never depends on the
    // process locale.
    static const _locale_t cLocale = _create_locale (LC_NUMERIC, "C");
    return _strtod_l (text, end, cLocale);
   #else
    static const locale_t cLocale = newlocale (LC_NUMERIC_MASK, "C", locale_t {});
    return strtod_l (text, end, cLocale);
   #endif
}

} // namespace

//==============================================================================
std::optional<float> parseNumber (const juce::String& text, const juce::String& unitSuffix)
{
    // Example with suffix "dB": "  12.5 dB " trims to "12.5 dB", loses the suffix to "12.5 ", is
    // trimmed again to "12.5" and gives 12.5f.
    auto t = text.trim();

    if (unitSuffix.isNotEmpty() && t.endsWithIgnoreCase (unitSuffix))
        t = t.dropLastCharacters (unitSuffix.length()).trimEnd();

    if (t.isEmpty())
        return std::nullopt;

    const auto utf8 = t.toStdString();
    const char* begin = utf8.c_str();
    char* end = nullptr;
    // strtod only sets errno on failure, so it is cleared first to make ERANGE mean this call
    // overflowed or underflowed.
    errno = 0;
    const auto x = strtodC (begin, &end);
    const auto rangeError = errno == ERANGE;

    // The whole text must be consumed, so "1,5" stops at the comma and is refused rather than read
    // as 1.
    if (end == begin || *end != '\0' || rangeError)
        return std::nullopt;

    // Values beyond the largest finite float are refused so the cast below can never produce
    // infinity.
    if (! std::isfinite (x) || std::abs (x) > 3.4028234663852886e38)
        return std::nullopt;

    return static_cast<float> (x);
}

void setValueAsGesture (juce::RangedAudioParameter& p, juce::UndoManager* undoManager,
                        float plainValue, juce::Component::SafePointer<juce::Component> box)
{
    const auto& range = p.getNormalisableRange();
    // Snapping first keeps the value on the parameter's legal grid, and the tolerance test then
    // skips the undo transaction and gesture when the parameter already holds it.
    const auto normalised = range.convertTo0to1 (range.snapToLegalValue (plainValue));

    if (nearlyEqual (normalised, p.getValue()))
        return;

    // Each applied change opens its own undo transaction, so it undoes separately from earlier
    // edits.
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();

    // A vanished box means no gesture is begun, which keeps begin and end paired.
    if (box == nullptr)
        return;

    p.beginChangeGesture();

    if (box != nullptr)
        p.setValueNotifyingHost (normalised);

    p.endChangeGesture(); // always after a begin
}

//==============================================================================
ParameterValueEntry::ParameterValueEntry (juce::RangedAudioParameter& p, juce::String boxName,
                                          juce::String tooltip, juce::UndoManager* um)
    : parameter (p),
      undoManager (um),
      name (std::move (boxName)),
      formatter (defaultFormatter()),
      parser (defaultParser()),
      attachment (p, [this] (float plainValue) { displayedValue = plainValue; repaint(); }, nullptr)
{
    // Name and title give the box an accessible label, and the editor gets a derived one below.
    setName (name);
    setTitle (name);
    setWantsKeyboardFocus (true);
    setTooltip (tooltip);

    editor.setName (name + " exact value");
    editor.setFont (glass::makeFont (14.0f * uiScale, false));
    editor.setJustification (juce::Justification::centredLeft);
    editor.setSelectAllWhenFocused (true);
    editor.setMultiLine (false);

    editor.onTextChange = [this]
    {
        // Retyping the exact text that was refused keeps the error shown, and any other edit
        // clears it.
        if (! (showingError && editor.getText() == rejectedText))
            clearError();

        repaint();
    };
    editor.onReturnKey = [this] { commitEdit(); };
    editor.onEscapeKey = [this]
    {
        editing = false;
        clearError();
        editor.setVisible (false);
        repaint();
    };
    editor.onFocusLost = [this]
    {
        if (! editing)
            return;

        // A changed entry that canEdit now vetoes leaves the editor open rather than committing or
        // discarding it.
        if (editor.getText() != editStartText && ! allowsEdit())
            return;

        // An invalid entry is dropped quietly when focus leaves.
        if (! commitEdit())
            cancelEdit();
    };
    addChildComponent (editor);

    // The coalescer is attached before the initial update so it already knows the parameter when
    // the first value arrives.
    coalescer.attach (&parameter);
    // Fills displayedValue through the attachment's callback, so the first paint shows the current
    // value.
    attachment.sendInitialUpdate();
    applyColours();
}

ParameterValueEntry::~ParameterValueEntry()
{
    editing = false;
    // Keeps a focus change during teardown from committing a half-typed value into the parameter.
    editor.onFocusLost = nullptr; // destroying the editor must not commit
    coalescer.endGesture();
}

ParameterValueEntry::Formatter ParameterValueEntry::defaultFormatter() const
{
    // Captures the parameter by reference, so the formatter must not outlive the box's parameter.
    return [&p = parameter] (float plainValue)
    {
        const auto& range = p.getNormalisableRange();
        return p.getText (range.convertTo0to1 (range.snapToLegalValue (plainValue)), 64);
    };
}

ParameterValueEntry::Parser ParameterValueEntry::defaultParser()
{
    return [] (const juce::String& text) { return parseNumber (text, {}); };
}

bool ParameterValueEntry::allowsEdit() const
{
    return canEdit == nullptr || canEdit();
}

bool ParameterValueEntry::prepareInteraction()
{
    // onInteraction may delete the box, so the pointer is checked afterwards. The hook is copied
    // so it survives if it replaces onInteraction while it runs.
    juce::Component::SafePointer<ParameterValueEntry> self (this);

    if (onInteraction != nullptr)
    {
        auto hook = onInteraction;
        hook();
    }

    return self != nullptr && allowsEdit();
}

void ParameterValueEntry::finishGesture()
{
    juce::Component::SafePointer<ParameterValueEntry> self (this);
    // The box is only repainted if it still exists after the gesture ends.
    coalescer.endGesture();

    if (self != nullptr)
        repaint();
}

//==============================================================================
void ParameterValueEntry::beginEdit()
{
    if (! isEnabled() || editing || ! allowsEdit() || ! prepareInteraction())
        return;

    juce::Component::SafePointer<ParameterValueEntry> self (this);
    // Any open wheel or arrow gesture is closed before typing starts, so it does not span the
    // typed change.
    coalescer.endGesture();

    if (self == nullptr || ! allowsEdit())
        return;

    clearError();
    editing = true;
    // Kept so a commit can tell an untouched entry from a real edit.
    editStartText = formatter (displayedValue);
    editor.setText (editStartText, false);
    editor.setVisible (true);
    editor.grabKeyboardFocus();
    editor.selectAll();
    repaint();
}

bool ParameterValueEntry::commitEdit()
{
    if (! editing)
        return true;

    const auto text = editor.getText();

    // Untouched text ends the edit without parsing, so a formatted value that would not parse
    // back, such as one with a unit, never shows an error.
    if (text == editStartText)
    {
        cancelEdit();
        return true;
    }

    if (! allowsEdit())
        return false;

    const auto& range = parameter.getNormalisableRange();
    const auto value = parser (text);

    // The range is checked on the unsnapped value. With a range of 0 to 10, "12" is refused and
    // the message shows both ends through the formatter.
    if (value.has_value() && std::isfinite (*value) && range.start <= *value && *value <= range.end)
    {
        const auto snapped = range.snapToLegalValue (*value);
        editing = false;
        clearError();
        editor.setVisible (false);

        juce::Component::SafePointer<juce::Component> self (this);

        // The exact comparison skips the obvious no-op, and setValueAsGesture still applies its
        // own tolerance check.
        if (snapped != displayedValue)
            setValueAsGesture (parameter, undoManager, snapped, self);

        if (self != nullptr)
            repaint();

        return true;
    }

    // On refusal editing stays true and the editor keeps the rejected text, so the user can
    // correct it.
    showingError = true;
    rejectedText = text;
    const auto message = "Invalid value. Enter " + formatter (range.start) + " to " + formatter (range.end);
    editor.setTooltip (message);
    setDescription (message);
    // With the name hidden, layout reserves room for the error marker beside the editor.
    resized(); // room for the marker
    repaint();
    return false;
}

void ParameterValueEntry::cancelEdit()
{
    editing = false;
    clearError();
    editor.setVisible (false);
    repaint();
}

void ParameterValueEntry::clearError()
{
    // Layout is only redone when the marker actually disappears.
    const auto wasShowing = showingError;
    showingError = false;
    rejectedText = {};
    setDescription ({});
    // Restores the box's own tooltip in place of the error message.
    editor.setTooltip (getTooltip());

    if (wasShowing)
        resized();
}

//==============================================================================
void ParameterValueEntry::setTextConversion (Formatter newFormatter, Parser newParser)
{
    // Any open edit is dropped because its start text came from the formatter being replaced.
    editing = false;
    clearError();
    editor.setVisible (false);
    repaint();

    formatter = newFormatter != nullptr ? std::move (newFormatter) : defaultFormatter();
    parser = newParser != nullptr ? std::move (newParser) : defaultParser();
    repaint();
}

void ParameterValueEntry::setScale (float scale)
{
    // Example: a scale of 3 is clamped to 2.5, giving 35-point editor text.
    uiScale = juce::jlimit (0.75f, 2.5f, scale);
    // Re-fonts text already in the editor, not only text typed later.
    editor.applyFontToAllText (glass::makeFont (14.0f * uiScale, false));
    resized();
    repaint();
}

void ParameterValueEntry::setFeel (FeelSpec newFeel)
{
    juce::Component::SafePointer<ParameterValueEntry> self (this);
    // The running gesture ends before the feel changes, so all steps of one gesture use one feel.
    coalescer.endGesture();

    if (self != nullptr)
        feel = newFeel;
}

void ParameterValueEntry::setShowName (bool shouldShowName)
{
    showName = shouldShowName;
    resized();
    repaint();
}

void ParameterValueEntry::setColours (juce::Colour background, juce::Colour text, juce::Colour accent)
{
    backgroundColour = background;
    textColour = text;
    accentColour = accent;
    applyColours();
    repaint();
}

void ParameterValueEntry::applyColours()
{
    editor.setColour (juce::TextEditor::backgroundColourId, backgroundColour);
    editor.setColour (juce::TextEditor::textColourId, textColour);
    editor.setColour (juce::TextEditor::outlineColourId, glass::palette::transparent);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, glass::palette::transparent);
    editor.setColour (juce::TextEditor::highlightColourId, accentColour.withAlpha (static_cast<juce::uint8> (0x4c)));
    editor.applyColourToAllText (textColour);
}

//==============================================================================
void ParameterValueEntry::mouseEnter (const juce::MouseEvent&) { repaint(); }

// Leaving the box with the mouse, or losing focus, closes any coalesced step gesture.
void ParameterValueEntry::mouseExit (const juce::MouseEvent&) { finishGesture(); }

void ParameterValueEntry::focusGained (FocusChangeType) { repaint(); }

void ParameterValueEntry::focusLost (FocusChangeType) { finishGesture(); }

void ParameterValueEntry::enablementChanged()
{
    if (isEnabled())
    {
        repaint();
        return;
    }

    // Disabling the box drops an open edit and closes any step gesture.
    cancelEdit();
    finishGesture();
}

void ParameterValueEntry::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled() || e.mods.isRightButtonDown() || ! allowsEdit())
        return;

    // A click that isResetClick accepts for the feel's modifiers resets the value, and any other
    // left click opens the editor.
    if (! isResetClick (e.mods, feelModifiers()))
    {
        beginEdit();
        return;
    }

    if (! prepareInteraction())
        return;

    juce::Component::SafePointer<juce::Component> self (this);
    // An open edit and any step gesture are closed before the reset is sent, and the box is
    // checked again afterwards.
    cancelEdit();
    coalescer.endGesture();

    if (self != nullptr && allowsEdit())
        setValueAsGesture (parameter, undoManager, parameter.convertFrom0to1 (parameter.getDefaultValue()), self);
}

void ParameterValueEntry::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& details)
{
    if (! isEnabled() || editing || e.mods.isAnyMouseButtonDown() || ! allowsEdit())
        return;

    // A wheel movement too small to make a whole step still touches the coalescer.
    const auto n = wheel.steps (details, e.eventTime.toMilliseconds());

    if (n == 0)
    {
        coalescer.touch();
        return;
    }

    if (prepareInteraction())
        coalescer.step (n, feel, e.mods.isShiftDown());
}

bool ParameterValueEntry::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    const auto code = key.getKeyCode();

    // Return always opens the editor, and beginEdit ignores it when an edit is already open.
    if (code == juce::KeyPress::returnKey)
    {
        beginEdit();
        return true;
    }

    if (code == juce::KeyPress::escapeKey && editing)
    {
        cancelEdit();
        return true;
    }

    const auto mods = key.getModifiers().withoutMouseButtons();

    // Only unmodified or Shift-only arrows step, so Ctrl+Up is left for other handlers. Shift is
    // passed to the coalescer's step.
    if (mods != juce::ModifierKeys() && mods != juce::ModifierKeys (juce::ModifierKeys::shiftModifier))
        return false;

    int direction = 0;

    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::downKey)
        direction = -1;
    else if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        direction = 1;
    else
        return false;

    if (allowsEdit() && prepareInteraction())
        coalescer.step (direction, feel, mods.isShiftDown());

    return true; // consumed even when vetoed
}

//==============================================================================
void ParameterValueEntry::resized()
{
    // Example at scale 1 with the name shown and height 40: v is 3, h is 34, the editor starts at
    // 18 with height 19, and it is inset 5 on each side.
    const auto s = uiScale;
    const auto r = [] (float x) { return juce::roundToInt (x); };
    const auto v = r (3.0f * s);
    const auto h = std::max (0, getHeight() - 2 * v);
    int top = v, height = h, reserve = 0;

    if (showName)
    {
        top = v + r (15.0f * s);
        height = std::max (0, h - r (15.0f * s));
    }
    else if (showingError)
    {
        // Without the name band, the error marker takes 16 scaled pixels from the editor's width.
        reserve = r (16.0f * s);
    }

    const auto x = r (5.0f * s);
    editor.setBounds (x, top, std::max (0, getWidth() - 2 * x - reserve), height);
}

void ParameterValueEntry::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto s = uiScale;
    const auto r = [] (float x) { return juce::roundToInt (x); };
    // Inset by half a pixel so the 1-pixel outline falls on whole pixels.
    const juce::Rectangle<float> body (0.5f, 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f));

    g.setColour (backgroundColour);
    g.fillRoundedRectangle (body, 4.0f);

    g.setColour (juce::Colour (0x47000000));
    g.drawLine (4.5f, 1.5f, w - 4.5f, 1.5f, 1.0f);
    g.setColour (textColour.withAlpha (static_cast<juce::uint8> (0x0d)));
    g.drawLine (4.5f, h - 1.5f, w - 4.5f, h - 1.5f, 1.0f);

    const auto focused = hasKeyboardFocus (true);
    // The error outline wins over focus, and focus wins over hover.
    const auto outline = showingError ? juce::Colour (0xffff8677)
                       : focused      ? accentColour
                                      : textColour.withAlpha (isMouseOver (true) ? 0.45f : 0.16f);
    g.setColour (outline);
    g.drawRoundedRectangle (body, 4.0f, (focused || showingError) ? 1.4f : 1.0f);

    const auto padX = r (9.0f * s);
    const auto padY = r (4.0f * s);
    const auto iw = std::max (0, getWidth() - 2 * padX);
    const auto ih = std::max (0, getHeight() - 2 * padY);
    // The name band is at most 14 scaled pixels, and the value gets the rest of the inner height.
    const auto ch = showName ? std::min (ih, r (14.0f * s)) : ih;
    const auto valueTop = showName ? padY + ch : padY;
    const auto valueHeight = showName ? ih - ch : ih;
    const auto marker = r (16.0f * s);

    if (showName)
    {
        g.setColour (textColour.withAlpha (isEnabled() ? 0.65f : 0.3f));
        g.setFont (glass::makeKernedFont (10.0f * s, 0.06f, false));
        g.drawText (name.toUpperCase(), juce::Rectangle<int> (padX, padY, std::max (0, iw - (showingError ? marker : 0)), ch),
                    juce::Justification::centredLeft, false);
    }

    if (showingError)
    {
        const auto m = std::min (iw, r (14.0f * s));
        g.setColour (textColour);
        g.setFont (glass::makeFont (12.0f * s, false));
        // The marker sits at the right end of the name band.
        g.drawText ("!", juce::Rectangle<int> (padX + iw - m, padY, m, ch), juce::Justification::centred, false);
    }

    // The value text is only drawn when the editor is not covering it.
    if (! editing)
    {
        g.setColour (isEnabled() ? textColour : textColour.withAlpha (0.4f));
        g.setFont (glass::makeFont (14.0f * s, false));
        g.drawText (formatter (displayedValue),
                    juce::Rectangle<int> (padX, valueTop, std::max (0, iw - ((showingError && ! showName) ? marker : 0)), valueHeight),
                    juce::Justification::centredLeft, false);
    }
}

} // namespace drovel3::ui
