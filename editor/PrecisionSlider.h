#pragma once

#include "toolkit/FeelSlider.h"

#include <optional>

namespace wendrel::ui
{
/** The knobs' rotary slider: a fine-control slider that drags only with the plain
    left button and whose drag can be finished from outside (by the value box, by
    hiding, by losing focus), so the host gesture of a drag never stays open.
    Message thread only. */
class PrecisionSlider : public drovel3::ui::FeelSlider
{
public:
    PrecisionSlider();
    ~PrecisionSlider() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void focusLost (FocusChangeType) override;

    /** Ends the wheel or arrow burst and a drag in progress; the attachment then
        closes the host gesture. May be called at any time. */
    void endDrag();

    bool isDragActive() const noexcept { return dragActive; }

private:
    bool dragActive = false;                       // a drag begun by our own mouse down
    std::optional<juce::MouseEvent> lastDragEvent; // the last event of that drag

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PrecisionSlider)
};
} // namespace wendrel::ui
