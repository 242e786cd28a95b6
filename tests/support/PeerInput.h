#pragma once

// Mouse and key input sent through a window's peer, the way the windowing system
// delivers it: JUCE finds the component under the pointer or with the keyboard
// focus, grabs the focus on a click and routes keys past a modal menu.
#include <juce_gui_basics/juce_gui_basics.h>

namespace wendrel::test
{
class PeerInput
{
public:
    // window: the component that owns the peer (the editor on the desktop).
    explicit PeerInput (juce::Component& w) : window (w) {}

    // Where a point of a component lies in the window.
    juce::Point<float> at (juce::Component& c, juce::Point<float> local) const
    {
        return window.getLocalPoint (&c, local);
    }

    juce::Point<float> centreOf (juce::Component& c) const
    {
        return at (c, c.getLocalBounds().toFloat().getCentre());
    }

    void press (juce::Point<float> p, int mods = 0)
    {
        send (p, 0);
        send (p, juce::ModifierKeys::leftButtonModifier | mods);
    }

    void dragTo (juce::Point<float> p, int mods = 0) { send (p, juce::ModifierKeys::leftButtonModifier | mods); }

    void release (juce::Point<float> p) { send (p, 0); }

    void click (juce::Point<float> p)
    {
        press (p);
        release (p);
    }

    // One notch of a mouse wheel (up for positive deltaY).
    void wheel (juce::Point<float> p, float deltaY)
    {
        clock += 600;
        juce::MouseWheelDetails w {};
        w.deltaY = deltaY;
        if (auto* peer = window.getPeer())
            peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, p, clock, w);
    }

    bool key (const juce::KeyPress& k)
    {
        auto* peer = window.getPeer();
        return peer != nullptr && peer->handleKeyPress (k);
    }

    // Types printable text, one key per character.
    void type (const juce::String& text)
    {
        for (auto c : text)
            key (juce::KeyPress ((int) c, 0, c));
    }

private:
    void send (juce::Point<float> p, int mods)
    {
        // Far apart in time, so that no two presses count as a double-click.
        clock += 600;
        if (auto* peer = window.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, juce::ModifierKeys (mods),
                                    juce::MouseInputSource::defaultPressure, 0.0f, clock);
    }

    juce::Component& window;
    juce::int64 clock = juce::Time::currentTimeMillis();
};
} // namespace wendrel::test
