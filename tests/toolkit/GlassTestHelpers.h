/*
 * Shared helpers for the glass painter tests. They build expected paths, gradients and call lists
 * the way the painters are expected to, and compare them with RecordingContext ops. They also
 * blend, interpolate and compare colours for pixel checks. Tests write their expected calls as
 * Expected values through fillPath, fillRect, clipTo, save and restore. They then pass them with
 * the recorded ops to expectOps, which checks each call's kind first and then only the fields that
 * matter for that kind.
 */
#pragma once

#include "RecordingContext.h"

#include <gtest/gtest.h>

#include <cmath>

namespace drovel3::glass::test
{
// Negative values and NaN both become zero, because the comparison is false for NaN.
inline float nonNeg (float v) { return v > 0.0f ? v : 0.0f; }

// A rounded rectangle with all four corners rounded, as the painters describe it.
inline juce::Path roundedRect (float x, float y, float w, float h, float r)
{
    juce::Path p;
    // Clamping means a negative width or height yields an empty shape rather than an inverted one.
    p.addRoundedRectangle (x, y, nonNeg (w), nonNeg (h), nonNeg (r));
    return p;
}

inline juce::Path stroked (const juce::Path& p, juce::PathStrokeType type)
{
    juce::Path out;
    // Painters fill stroked outlines, so expected strokes must be outlines too before comparison
    // by toString.
    type.createStrokedPath (out, p);
    return out;
}

inline juce::ColourGradient vertical (juce::Colour top, float cx, float y0, juce::Colour bottom, float y1)
{
    // A non-radial gradient running straight down the line x = cx.
    return juce::ColourGradient (top, cx, y0, bottom, cx, y1, false);
}

// One expected call on the context: a filled or clipped path, a filled rectangle,
// a saved or restored state or a transparency layer, with the fill in force.
struct Expected
{
    RecordingContext::Kind kind;
    juce::FillType fill {};
    juce::Path path {};
    juce::Rectangle<float> rect {};
    // Read only for beginLayer calls, and 1 unless set.
    float opacity = 1.0f;
};

// Aggregate order is kind, fill, path, rect, opacity, so fillRect passes an empty path before the
// rectangle.
inline Expected fillPath (juce::Path p, juce::FillType f) { return { RecordingContext::Kind::fillPath, f, p }; }
inline Expected fillRect (juce::Rectangle<float> r, juce::FillType f) { return { RecordingContext::Kind::fillRect, f, {}, r }; }
inline Expected clipTo (juce::Path p) { return { RecordingContext::Kind::clipToPath, {}, p }; }
inline Expected save() { return { RecordingContext::Kind::saveState }; }
inline Expected restore() { return { RecordingContext::Kind::restoreState }; }

// Used in failure messages, where FillType has no printable form.
inline std::string describe (const juce::FillType& f)
{
    if (f.isColour())
        return ("colour " + f.colour.toString()).toStdString();
    if (f.isGradient())
    {
        juce::String s;
        s << "gradient (" << f.gradient->point1.toString() << ") -> (" << f.gradient->point2.toString() << ")";
        for (int i = 0; i < f.gradient->getNumColours(); ++i)
            s << " " << f.gradient->getColourPosition (i) << ":" << f.gradient->getColour (i).toString();
        return s.toStdString();
    }
    return "image";
}

// Compares the recorded calls (ignoring fills' own opacity) with the expected list.
inline void expectOps (const std::vector<RecordingContext::Op>& actual, const std::vector<Expected>& expected,
                       const std::string& what)
{
    // A failed ASSERT returns from this helper only; the calling test continues with its later
    // checks.
    ASSERT_EQ (actual.size(), expected.size()) << what;

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& a = actual[i];
        const auto& e = expected[i];
        const auto where = what + ", call " + std::to_string (i);
        // A kind mismatch stops the comparison, because the later fields would compare unrelated
        // calls.
        ASSERT_EQ ((int) a.kind, (int) e.kind) << where;

        using K = RecordingContext::Kind;
        if (e.kind == K::fillPath || e.kind == K::clipToPath)
        {
            EXPECT_EQ (a.path.toString(), e.path.toString()) << where;
        }
        if (e.kind == K::fillRect)
        {
            EXPECT_EQ (a.rect, e.rect) << where << " rect " << a.rect.toString() << " vs " << e.rect.toString();
        }
        if (e.kind == K::fillPath || e.kind == K::fillRect)
        {
            EXPECT_TRUE (a.fill == e.fill) << where << ": " << describe (a.fill) << " vs " << describe (e.fill);
        }
        if (e.kind == K::beginLayer)
        {
            EXPECT_FLOAT_EQ (a.opacity, e.opacity) << where;
        }
    }
}

// Source-over of a non-premultiplied colour onto an opaque colour, per channel.
inline juce::Colour over (juce::Colour dst, juce::Colour src)
{
    const auto a = src.getFloatAlpha();
    // For example, white at alpha 0.5 over black gives lround (127.5) = 128 per channel.
    auto mix = [a] (juce::uint8 d, juce::uint8 s) { return (juce::uint8) std::lround (d * (1.0f - a) + s * a); };
    return juce::Colour (mix (dst.getRed(), src.getRed()), mix (dst.getGreen(), src.getGreen()),
                         mix (dst.getBlue(), src.getBlue()), (juce::uint8) 255);
}

// Linear interpolation of two opaque colours, t in 0..1.
inline juce::Colour lerp (juce::Colour a, juce::Colour b, float t)
{
    // Only RGB is interpolated, and alpha is forced to 255. For example, 0 to 255 at t 0.5 gives
    // 128.
    auto mix = [t] (juce::uint8 x, juce::uint8 y) { return (juce::uint8) std::lround (x + (y - x) * t); };
    return juce::Colour (mix (a.getRed(), b.getRed()), mix (a.getGreen(), b.getGreen()),
                         mix (a.getBlue(), b.getBlue()), (juce::uint8) 255);
}

inline ::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    // The largest difference over the four channels, alpha included, must be within the tolerance.
    const int d = std::max ({ std::abs (actual.getRed() - expected.getRed()),
                              std::abs (actual.getGreen() - expected.getGreen()),
                              std::abs (actual.getBlue() - expected.getBlue()),
                              std::abs (actual.getAlpha() - expected.getAlpha()) });
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.toString() << ", expected " << expected.toString()
                                         << " (difference " << d << ")";
}

inline juce::Image solidImage (int w, int h, juce::Colour c)
{
    // The image starts cleared and is then filled with the opaque colour, so every pixel has a
    // known starting value.
    juce::Image img (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (img);
    g.fillAll (c);
    return img;
}
} // namespace drovel3::glass::test
