/*
 * Three audition chips for a listen choice parameter, chip i standing for choice i + 1 and choice
 * 0 lighting none. Presses, releases, cancels and clicks go to a ListenGesture shared by every
 * chip callback, and the parameter attachment reports the resulting choice back through
 * choiceChanged, which updates the toggle states and repaints. The component paints all three
 * chips itself from activeChoice and each chip's hover, down and focus state. Destruction disables
 * the gesture and ends any audition before the members go.
 */
#include "editor/ListenChips.h"

#include "editor/Theme.h"
#include "toolkit/AccessibleText.h"
#include "toolkit/GlassChipPainters.h"
#include "toolkit/GlassPalette.h"

namespace wendrel::ui
{
namespace
{
struct ChipText
{
    const char* name;
    const char* label;
};

constexpr ChipText chipTexts[] = { { "Band", "BAND" }, { "Voice", "VOICE" }, { "Removed", "REMOVED" } };
} // namespace

ListenChips::ListenChips (juce::RangedAudioParameter& listenParameter)
    : gesture (std::make_shared<ListenGesture> (listenParameter)),
      attachment (listenParameter, [this] (float value) { choiceChanged (value); })
{
    // The chips must exist before sendInitialUpdate below, because choiceChanged sets their toggle
    // states.
    for (size_t i = 0; i < chips.size(); ++i)
    {
        const juce::String name (chipTexts[i].name);
        chips[i] = std::make_unique<ListenSegmentButton> (name, "Audition " + name);
    }
    // No chip lit until the attachment reports the current value.
    activeChoice = 0;

    setTitle ("Listen");
    setTooltip (juce::String::fromUTF8 ("LISTEN \xe2\x80\x94 Band solos the pane, Voice everything outside it, "
                                        "Removed plays the delta. Click latches, hold is momentary"));

    for (size_t i = 0; i < chips.size(); ++i)
    {
        auto& chip = *chips[i];
        const juce::String name (chipTexts[i].name);
        // Choice 0 is left for no chip, so chip i stands for choice i + 1.
        const int choice = (int) i + 1;

        chip.setButtonText (name);
        drovel3::glass::setAccessibleText (chip, "Listen " + name, "Audition " + name);
        chip.setClickingTogglesState (true); // the toggle is only for accessibility; painting ignores it

        // Each callback keeps the gesture alive for its whole run, even when the
        // chips are destroyed by a host answering from inside it.
        chip.onPressed = [g = gesture, choice]
        {
            const auto keep = g;
            keep->beginAudition (choice);
        };
        // After the release, the toggle states are read back from the gesture's current choice,
        // but only if the SafePointer shows this component still exists.
        chip.onReleased = [g = gesture, self = juce::Component::SafePointer<ListenChips> (this)] (bool outside,
                                                                                                  bool heldLong)
        {
            const auto keep = g;
            keep->endAudition (outside, heldLong);
            if (self == nullptr)
                return;
            const int now = keep->currentChoice();
            for (size_t k = 0; k < self->chips.size(); ++k)
                self->chips[k]->setToggleState (now == (int) k + 1, juce::dontSendNotification);
        };
        // A cancel is treated as a release outside the chip that was not held long.
        chip.onCancelled = [g = gesture]
        {
            const auto keep = g;
            keep->endAudition (true, false);
        };
        // A click runs as a press at once followed by a release inside the chip, not held long.
        chip.onClicked = [g = gesture, choice]
        {
            const auto keep = g;
            keep->beginAudition (choice);
            keep->endAudition (false, false);
        };

        addAndMakeVisible (chip);
    }

    // The attachment's callback may already fire before the chips exist, which is why
    // choiceChanged tests each chip for null.
    attachment.sendInitialUpdate();
}

ListenChips::~ListenChips()
{
    // A local copy keeps the gesture alive while these calls run, whatever they trigger.
    const auto keep = gesture;
    keep->setEnabled (false);
    keep->endAudition (true, false);
    // The chips, the attachment and this reference to the gesture go in that order.
}

void ListenChips::choiceChanged (float value)
{
    // The choice arrives as a float; rounding maps 2.0 to choice 2, which lights chip index 1,
    // Voice.
    activeChoice = juce::roundToInt (value);
    for (size_t i = 0; i < chips.size(); ++i)
        if (chips[i] != nullptr)
            chips[i]->setToggleState (activeChoice == (int) i + 1, juce::dontSendNotification);
    repaint();
}

void ListenChips::releaseMomentary()
{
    // Ends any audition in progress as if released outside the chip.
    const auto keep = gesture;
    keep->endAudition (true, false);
}

void ListenChips::visibilityChanged()
{
    // Hiding the chips ends any audition in progress.
    if (! isVisible())
        releaseMomentary();
}

void ListenChips::resized()
{
    const int w = getWidth(), h = juce::jmax (0, getHeight());
    // Integer thirds, with the last chip taking the remainder: a width of 100 gives 33, 33 and 34.
    const int third = juce::jmax (0, w / 3);
    for (int i = 0; i < 3; ++i)
    {
        const int width = i < 2 ? third : juce::jmax (0, w - 2 * third);
        chips[(size_t) i]->setBounds (i * third, 0, width, h);
    }
}

void ListenChips::paint (juce::Graphics& g)
{
    // Painting splits the width evenly in floats, so drawn chips may differ by a fraction of a
    // pixel from the button bounds.
    const auto cw = (float) getWidth() / 3.0f;
    const auto h = (float) getHeight();
    const auto font = drovel3::glass::makeKernedFont (9.5f, 0.04f, true);

    for (size_t i = 0; i < chips.size(); ++i)
    {
        const auto& chip = *chips[i];
        const bool active = activeChoice == (int) i + 1;
        // Each chip body is inset 2 px at the sides and 6 px at top and bottom of its third.
        const juce::Rectangle<float> body ((float) i * cw + 2.0f, 6.0f, juce::jmax (cw - 4.0f, 0.0f),
                                           juce::jmax (h - 12.0f, 0.0f));
        const auto radius = body.getHeight() / 2.0f;

        if (active)
            drovel3::glass::paintLitChip (g, body, theme::accentDeep, theme::accentDeepHighlight(), radius,
                                          chip.isDown());
        else
            drovel3::glass::paintGlassChip (g, body, radius, chip.isOver(), chip.isDown());

        // Focus on the chip or any child draws a ring one pixel inside the body; y 7 is the body
        // top plus one.
        if (chip.hasKeyboardFocus (true))
        {
            g.setColour (theme::accent.withAlpha ((juce::uint8) 0xb2));
            g.drawRoundedRectangle ({ body.getX() + 1.0f, 7.0f, juce::jmax (body.getWidth() - 2.0f, 0.0f),
                                      juce::jmax (body.getHeight() - 2.0f, 0.0f) },
                                    radius, 1.0f);
        }

        g.setFont (font);
        g.setColour (active ? drovel3::glass::palette::ink : drovel3::glass::palette::muted);
        // The upper-case label from the table is drawn, not the button text set above.
        g.drawText (chipTexts[i].label, body, juce::Justification::centred, false);
    }
}
} // namespace wendrel::ui
