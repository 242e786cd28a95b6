#include "editor/ListenGesture.h"

namespace wendrel::ui
{
ListenGesture::ListenGesture (juce::RangedAudioParameter& listenParameter)
    : parameter (listenParameter)
{
    parameter.addListener (this);
}

ListenGesture::~ListenGesture()
{
    parameter.removeListener (this);
}

void ListenGesture::parameterValueChanged (int, float)
{
    changeCounter.fetch_add (1, std::memory_order_relaxed);
}

int ListenGesture::currentChoice() const
{
    const auto normalised = juce::jlimit (0.0f, 1.0f, parameter.getValue());
    return juce::roundToInt (parameter.getNormalisableRange().snapToLegalValue (parameter.convertFrom0to1 (normalised)));
}

void ListenGesture::setChoice (int choice)
{
    const CallScope call (depth);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (parameter.getNormalisableRange().snapToLegalValue ((float) choice)));
}

void ListenGesture::closeGesture()
{
    const CallScope call (depth);
    gestureOpen = choiceApplied = false;
    parameter.endChangeGesture();
}

void ListenGesture::beginAudition (int choice)
{
    if (! enabled || depth != 0 || ending)
        return;

    endAudition (true, false);

    if (! enabled || depth != 0)
        return;

    previousChoice = currentChoice();
    auditionChoice = choice;
    gestureOpen = true;
    choiceApplied = false;

    const auto beforeBegin = changeCounter.load();
    {
        const CallScope call (depth);
        parameter.beginChangeGesture();
    }

    if (enabled && ! endDeferred && changeCounter.load() == beforeBegin)
    {
        const auto beforeSet = changeCounter.load();
        setChoice (choice);
        ownChangeCount = beforeSet + 1;
        choiceApplied = true;

        if (! endDeferred && enabled)
            return;

        // Someone asked for the end while the value went out: end now, restoring.
        if (startEnding())
            finishEnd (previousChoice);
        return;
    }

    // Disabled, asked to end, or someone else changed the value while the
    // gesture opened: close it without writing anything.
    if (startEnding())
    {
        closeGesture();
        ending = false;
    }
}

// An end asked for inside a host callback waits for the callback to return;
// otherwise it starts now and serves any end that was waiting (left set, that
// one would cut short the next audition).
bool ListenGesture::startEnding()
{
    if (! gestureOpen || ending)
        return false;

    if (depth != 0)
    {
        endDeferred = true;
        return false;
    }

    endDeferred = false;
    ending = true;
    return true;
}

void ListenGesture::endAudition (bool restorePrevious, bool turnOff)
{
    if (! startEnding())
        return;

    int target = auditionChoice;
    if (restorePrevious)
        target = previousChoice;
    else if (turnOff || previousChoice == auditionChoice)
        target = 0;

    finishEnd (target);
}

// Needs ending set; writes target only while the audition's own value is
// still the last change, then closes the gesture.
void ListenGesture::finishEnd (int target)
{
    const bool stillOurs = choiceApplied && changeCounter.load() == ownChangeCount
                           && currentChoice() == auditionChoice;

    if (stillOurs && currentChoice() != target)
    {
        const CallScope call (depth);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) target));
    }

    closeGesture();
    ending = false;
}
} // namespace wendrel::ui
