#pragma once

#include "toolkit/FeelSpec.h"
#include "toolkit/GestureCoalescer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace drovel3::ui
{
/** Reads a plain number (full stop as decimal point, exponent allowed), optionally
    followed by a unit suffix (case ignored). Empty, partly numeric, non-finite and
    out-of-float-range text gives no value. */
std::optional<float> parseNumber (const juce::String& text, const juce::String& unitSuffix);

/** Sets a parameter to a plain value as one complete host gesture, unless it
    already holds that value. Stops quietly once the box is gone. */
void setValueAsGesture (juce::RangedAudioParameter& parameter, juce::UndoManager* undoManager,
                        float plainValue, juce::Component::SafePointer<juce::Component> box);

/** A small glass box showing a parameter's value; click to type an exact value,
    wheel and arrows step it through a GestureCoalescer, the reset-click returns it
    to the parameter's default. Every change reaches the host as a gesture.
    Message thread only. */
class ParameterValueEntry : public juce::Component,
                            public juce::SettableTooltipClient
{
public:
    using Formatter = std::function<juce::String (float)>;
    using Parser = std::function<std::optional<float> (const juce::String&)>;

    ParameterValueEntry (juce::RangedAudioParameter& parameter, juce::String name,
                         juce::String tooltip, juce::UndoManager* undoManager);
    ~ParameterValueEntry() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void enablementChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void resized() override;

    void beginEdit();
    /** True when the edit ended (applied or unchanged); false when refused or vetoed. */
    bool commitEdit();
    void cancelEdit();
    void clearError();

    /** Replaces value-to-text and text-to-value (an empty one keeps the default). */
    void setTextConversion (Formatter newFormatter, Parser newParser);
    void setScale (float scale);
    void setFeel (FeelSpec newFeel);
    void setShowName (bool shouldShowName);
    void setColours (juce::Colour background, juce::Colour text, juce::Colour accent);

    /** Runs onInteraction; true when the box still exists and canEdit allows. */
    bool prepareInteraction();
    /** Ends the coalesced wheel or arrow gesture. */
    void finishGesture();

    bool isEditing() const noexcept { return editing; }
    bool isShowingError() const noexcept { return showingError; }
    float getDisplayedValue() const noexcept { return displayedValue; }
    float getScale() const noexcept { return uiScale; }
    juce::TextEditor& getEditor() noexcept { return editor; }

    /** Consulted before every edit, step and reset; false vetoes. Empty allows. */
    std::function<bool()> canEdit;
    /** Run before the box begins an edit, a reset or a step; may delete the box. */
    std::function<void()> onInteraction;

private:
    juce::RangedAudioParameter& parameter;
    juce::UndoManager* undoManager;
    juce::String name;
    juce::String editStartText;
    juce::String rejectedText;
    float displayedValue = 0.0f; // plain value, as last reported by the attachment
    float uiScale = 1.0f;
    bool editing = false;
    bool showingError = false;
    bool showName = true;
    Formatter formatter;
    Parser parser;

public:
    FeelSpec feel;
    juce::Colour backgroundColour { 0xff14161a };
    juce::Colour textColour { 0xffe0e3e8 };
    juce::Colour accentColour { 0xffff684e };

private:
    juce::TextEditor editor;
    juce::ParameterAttachment attachment;

public:
    GestureCoalescer coalescer;

private:
    WheelAccumulator wheel;

    bool allowsEdit() const;
    void applyColours();
    Formatter defaultFormatter() const;
    static Parser defaultParser();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterValueEntry)
};

} // namespace drovel3::ui
