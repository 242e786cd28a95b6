#pragma once

#include "toolkit/ParameterValueEntry.h"

namespace wendrel::ui
{
// A typed value box for one detection band edge. A click or double-click starts
// typing (no reset-click), the wheel does nothing over it, and the arrows are
// swallowed so the analyser does not move the band while the box has the focus.
class BandValueEntry : public drovel3::ui::ParameterValueEntry
{
public:
    using drovel3::ui::ParameterValueEntry::ParameterValueEntry;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;
};
} // namespace wendrel::ui
