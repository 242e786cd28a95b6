// Tests that open windows on the display and take the keyboard focus.
#include "toolkit/GlassLookAndFeel.h"
#include "toolkit/GlassPalette.h"

#include "GlassTestHelpers.h"
#include "GrabFocus.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

namespace
{
using namespace drovel3::glass;
using namespace drovel3::glass::test;
using Kind = RecordingContext::Kind;

std::vector<RecordingContext::Op> record (const std::function<void (juce::Graphics&)>& paint)
{
    auto img = solidImage (240, 120, juce::Colour (0xff808080u));
    RecordingContext ctx (img);
    {
        juce::Graphics g (ctx);
        paint (g);
    }
    return ctx.ops;
}

std::vector<RecordingContext::Op> withColour (const std::vector<RecordingContext::Op>& ops, juce::Colour c)
{
    std::vector<RecordingContext::Op> result;
    for (const auto& op : ops)
        if (op.kind == Kind::fillPath && op.fill.isColour() && op.fill.colour == c)
            result.push_back (op);
    return result;
}

// A window on the (virtual) display, so that children can take keyboard focus.
struct FocusWindow
{
    explicit FocusWindow (juce::LookAndFeel& lf)
    {
        top.setLookAndFeel (&lf);
        top.setBounds (0, 0, 400, 200);
        top.addToDesktop (0);
        top.setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    ~FocusWindow()
    {
        top.removeFromDesktop();
        top.setLookAndFeel (nullptr);
    }

    bool focus (juce::Component& c) { return drovel3::glass::test::grabFocus (c); }

    juce::Component top;
};

TEST (GlassLookAndFeel, FocusRings)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "keyboard focus needs a display";

    GlassLookAndFeel lf;
    FocusWindow window (lf);
    const auto ring = juce::Colour (0xffff4a2bu).withAlpha ((juce::uint8) 0xa6);

    juce::TextButton button ("Go");
    window.top.addAndMakeVisible (button);
    button.setBounds (10, 10, 120, 30);

    juce::ComboBox box;
    window.top.addAndMakeVisible (box);
    box.setBounds (10, 50, 160, 28);

    juce::Slider rotary (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    window.top.addAndMakeVisible (rotary);
    rotary.setBounds (200, 10, 100, 100);

    juce::Slider linear (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    window.top.addAndMakeVisible (linear);
    linear.setBounds (200, 120, 180, 30);

    ASSERT_TRUE (window.focus (button));

    // Button: a rounded outline around the chip in the accent.
    const float w = 116, h = 26;
    const auto buttonOps = record ([&] (juce::Graphics& g) { lf.drawButtonBackground (g, button, {}, false, false); });
    const auto buttonRing = withColour (buttonOps, ring);
    ASSERT_EQ (buttonRing.size(), 1u);
    EXPECT_EQ (buttonRing[0].path.toString(),
               stroked (roundedRect (0.6f, 0.6f, w + 2.8f, h + 2.8f, h / 2 + 1.4f), juce::PathStrokeType (1.2f)).toString());

    ASSERT_TRUE (window.focus (box));
    EXPECT_TRUE (withColour (record ([&] (juce::Graphics& g) { lf.drawButtonBackground (g, button, {}, false, false); }), ring).empty());
    const auto boxRing = withColour (record ([&] (juce::Graphics& g) { lf.drawComboBox (g, 160, 28, false, 0, 0, 0, 0, box); }), ring);
    ASSERT_EQ (boxRing.size(), 1u);
    EXPECT_EQ (boxRing[0].path.toString(),
               stroked (roundedRect (0.8f, 0.8f, 158.4f, 26.4f, 8.0f), juce::PathStrokeType (1.0f)).toString());

    ASSERT_TRUE (window.focus (rotary));
    const auto rotaryOps = record ([&] (juce::Graphics& g) { lf.drawRotarySlider (g, 0, 0, 100, 100, 0.5f, -2.3f, 2.3f, rotary); });
    const auto rotaryRing = withColour (rotaryOps, palette::textBright.withAlpha (0.65f));
    ASSERT_EQ (rotaryRing.size(), 1u);
    // D = 88 from (6, 6), grown by 1 to (5, 5, 90, 90), stroked 1.3 wide.
    const auto ringBounds = rotaryRing[0].path.getBounds();
    EXPECT_NEAR (ringBounds.getX(), 5 - 0.65f, 0.01f);
    EXPECT_NEAR (ringBounds.getRight(), 95 + 0.65f, 0.01f);
    EXPECT_NEAR (ringBounds.getY(), 5 - 0.65f, 0.01f);
    EXPECT_NEAR (ringBounds.getBottom(), 95 + 0.65f, 0.01f);

    ASSERT_TRUE (window.focus (linear));
    const auto linearRing = withColour (record ([&] (juce::Graphics& g)
                                                { lf.drawLinearSlider (g, 0, 0, 180, 30, 60, 0, 0, juce::Slider::LinearHorizontal, linear); }),
                                        palette::textBright.withAlpha ((juce::uint8) 0xa6));
    ASSERT_EQ (linearRing.size(), 1u);
    EXPECT_EQ (linearRing[0].path.toString(),
               stroked (roundedRect (1, 1, 178, 28, 4), juce::PathStrokeType (1.2f)).toString());
}

TEST (GlassLookAndFeelComponents, PopupMenuUsesTheGlassColoursAndFont)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "menus need a display";

    GlassLookAndFeel lf;
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lf);
    menu.addItem (1, "Smooth");
    menu.addItem (2, "Surgical");
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ 100, 100, 1, 1 }));

    juce::Component* window = nullptr;
    wendrel::test::pumpUntil ([&window]
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); c != nullptr && c->isShowing())
                window = c;
        return window != nullptr;
    }, wendrel::test::popupWaitMs);
    ASSERT_NE (window, nullptr) << juce::Desktop::getInstance().getNumComponents();

    // Two items of the 13 px font: JUCE sizes each item from the font height.
    int w = 0, h = 0;
    lf.getIdealPopupMenuItemSize ("Smooth", false, -1, w, h);
    EXPECT_EQ (h, juce::roundToInt (13.0f * 1.3f));

    const auto snapshot = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (snapshot.getPixelAt (snapshot.getWidth() / 2, 1), palette::panel);

    const juce::Component::SafePointer<juce::Component> shown (window);
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (wendrel::test::pumpUntil ([&shown] { return shown == nullptr; }, wendrel::test::popupWaitMs));
}

} // namespace
