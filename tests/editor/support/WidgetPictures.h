#pragma once

// Painting editor widgets into images: the product's glass look as the editor
// sets it up, snapshots at 1x and 2x, and pictures for people to look at.
#include "editor/Theme.h"
#include "tests/toolkit/MiscTestSupport.h"
#include "toolkit/GlassLookAndFeel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace widgettest
{
// The glass look-and-feel with the product accent pair, as the default look while
// alive (knob bodies and selectors read it when they paint).
class ScopedProductLook
{
public:
    ScopedProductLook()
    {
        look.setAccent (wendrel::ui::theme::accent, wendrel::ui::theme::accentHighlight());
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
    }

    ~ScopedProductLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    drovel3::glass::GlassLookAndFeel look;
};

// The component painted on an opaque backdrop (the editor's deep background), at a
// scale; physical pixels are scale times the logical ones.
inline juce::Image paintOnBackdrop (juce::Component& c, float scale, juce::Colour backdrop = wendrel::ui::theme::plotDeep)
{
    const auto w = juce::roundToInt ((float) c.getWidth() * scale);
    const auto h = juce::roundToInt ((float) c.getHeight() * scale);
    juce::Image image (juce::Image::ARGB, std::max (1, w), std::max (1, h), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (backdrop);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, true);
    return image;
}

// Saves a picture as "<name>@1x.png" or "<name>@2x.png".
inline juce::File savePicture (const juce::Image& image, const juce::String& name, float scale)
{
    return misctest::savePng (image, name + "@" + juce::String (juce::roundToInt (scale)) + "x.png");
}

// Paints a component at 1x and 2x and saves both pictures.
inline void savePictures (juce::Component& c, const juce::String& name)
{
    for (const float scale : { 1.0f, 2.0f })
        EXPECT_TRUE (savePicture (paintOnBackdrop (c, scale), name, scale).existsAsFile()) << name;
}

// The pixel at logical coordinates of a picture painted at a scale.
inline juce::Colour pixelAt (const juce::Image& image, float scale, float x, float y)
{
    return image.getPixelAt (juce::roundToInt (x * scale), juce::roundToInt (y * scale));
}

// The brightest and darkest pixels (by perceived brightness) in a logical area.
struct Extremes
{
    juce::Colour brightest, darkest;
};

inline Extremes extremesIn (const juce::Image& image, float scale, juce::Rectangle<float> area)
{
    Extremes e { juce::Colours::black, juce::Colours::white };
    const auto px = (area * scale).getSmallestIntegerContainer().getIntersection (image.getBounds());
    for (int y = px.getY(); y < px.getBottom(); ++y)
        for (int x = px.getX(); x < px.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getPerceivedBrightness() > e.brightest.getPerceivedBrightness())
                e.brightest = c;
            if (c.getPerceivedBrightness() < e.darkest.getPerceivedBrightness())
                e.darkest = c;
        }
    return e;
}

inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
}

inline ::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance)
{
    const auto d = channelDistance (actual, expected);
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.toString() << ", expected " << expected.toString()
                                         << " (difference " << d << ")";
}
} // namespace widgettest
