/*
 * Handles mouse and key input for a band value entry. A left press or double-click starts editing,
 * Return commits an edit or starts one, and Escape cancels. The wheel is swallowed. Plain or
 * shift-only arrow keys are claimed without acting on them.
 */
#include "editor/BandValueEntry.h"

namespace wendrel::ui
{
void BandValueEntry::mouseDown (const juce::MouseEvent& e)
{
    // A left press made while the right button is also held does not start an edit.
    if (e.mods.isLeftButtonDown() && ! e.mods.isRightButtonDown())
        beginEdit();
}

void BandValueEntry::mouseDoubleClick (const juce::MouseEvent& e)
{
    mouseDown (e);
}

void BandValueEntry::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    // Deliberately empty: the wheel is not passed on to the analyser either.
}

bool BandValueEntry::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::returnKey)
    {
        if (isEditing())
            commitEdit();
        else
            beginEdit();

        return true;
    }

    if (code == juce::KeyPress::escapeKey)
    {
        cancelEdit();
        return true;
    }

    // Held mouse buttons are stripped first, so pressing an arrow during a drag is judged by its
    // keyboard modifiers alone.
    const auto mods = key.getModifiers().withoutMouseButtons();
    const auto plainOrShift = mods == juce::ModifierKeys() || mods == juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const auto arrow = code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey
                    || code == juce::KeyPress::upKey || code == juce::KeyPress::downKey;

    // Arrows with no modifiers or with shift alone are reported as handled. Any other combination,
    // such as ctrl with an arrow, returns false and is passed on.
    return arrow && plainOrShift;
}
} // namespace wendrel::ui
