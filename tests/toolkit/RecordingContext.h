/*
 * Wraps a software renderer and forwards every call to it, so pixels still land in the target
 * image, while appending an Op to the public ops list for each path or rectangle fill, image draw,
 * path clip, save, restore, layer and glyph. A stack of State entries (fill and transform) is
 * pushed and popped alongside saveState, restoreState and the transparency layers. Each Op copies
 * the entry on top, so it carries the fill and transform that were in force when it was recorded.
 * Transforms compose as new.followedBy(current), so a call's own transform applies first and the
 * context transform after it. Tests paint through it, then read ops or fills().
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace drovel3::glass::test
{
// A graphics context that renders into an image like the software renderer and
// also records every fill, clip and layer call, with the fill and transform in
// force at the time, so tests can check the exact shapes and colours painted.
class RecordingContext : public juce::LowLevelGraphicsContext
{
public:
    // Tags each recorded Op; rectangle clips, image-alpha clips, lines and text layouts are
    // forwarded without being recorded.
    enum class Kind
    {
        fillPath,
        fillRect,
        fillRectList,
        drawImage,
        clipToPath,
        saveState,
        restoreState,
        beginLayer,
        endLayer,
        drawGlyph
    };

    struct Op
    {
        Kind kind;
        juce::FillType fill;
        juce::AffineTransform transform; // context transform (with the path's own)
        juce::Path path;                 // fillPath and clipToPath
        juce::Rectangle<float> rect;     // fillRect
        juce::Image image;               // drawImage
        float opacity = 1.0f;            // beginLayer
    };

    explicit RecordingContext (const juce::Image& target)
        : renderer (target)
    {
        // The base entry makes sure state() always has a back element to return; restoreState and
        // endTransparencyLayer never pop it.
        states.push_back ({});
    }

    std::vector<Op> ops;

    // Only the fills (paths, rectangles, images), in order.
    std::vector<Op> fills() const { return fillsOf (ops); }

    // Static so a test can filter any list of Ops, such as a copy taken midway through painting;
    // order is kept, and clips, saves, restores, layers and glyphs are dropped.
    static std::vector<Op> fillsOf (const std::vector<Op>& list)
    {
        std::vector<Op> result;
        for (const auto& op : list)
            if (op.kind == Kind::fillPath || op.kind == Kind::fillRect || op.kind == Kind::fillRectList
                || op.kind == Kind::drawImage)
                result.push_back (op);
        return result;
    }

    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int> o) override
    {
        // The new origin is expressed in the current space. With a scale-2 transform in force,
        // setOrigin(10, 0) maps point p to 2p + 20, so the device offset is 20 pixels.
        state().transform = juce::AffineTransform::translation ((float) o.x, (float) o.y).followedBy (state().transform);
        renderer.setOrigin (o);
    }
    void addTransform (const juce::AffineTransform& t) override
    {
        state().transform = t.followedBy (state().transform);
        renderer.addTransform (t);
    }
    float getPhysicalPixelScaleFactor() override { return renderer.getPhysicalPixelScaleFactor(); }
    bool clipToRectangle (const juce::Rectangle<int>& r) override { return renderer.clipToRectangle (r); }
    bool clipToRectangleList (const juce::RectangleList<int>& r) override { return renderer.clipToRectangleList (r); }
    void excludeClipRectangle (const juce::Rectangle<int>& r) override { renderer.excludeClipRectangle (r); }
    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        record (Kind::clipToPath).path = p;
        // record stored only the context transform, so the path's own transform is put in front of
        // it here.
        ops.back().transform = t.followedBy (state().transform);
        renderer.clipToPath (p, t);
    }
    void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override { renderer.clipToImageAlpha (i, t); }
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override { return renderer.clipRegionIntersects (r); }
    juce::Rectangle<int> getClipBounds() const override { return renderer.getClipBounds(); }
    bool isClipEmpty() const override { return renderer.isClipEmpty(); }
    void saveState() override
    {
        record (Kind::saveState);
        // The copy lets changes made inside the saved scope be undone by restoreState.
        states.push_back (states.back());
        renderer.saveState();
    }
    void restoreState() override
    {
        record (Kind::restoreState);
        // The guard keeps the base entry when there are more restores than saves; the renderer
        // still receives the call.
        if (states.size() > 1)
            states.pop_back();
        renderer.restoreState();
    }
    void beginTransparencyLayer (float opacity) override
    {
        record (Kind::beginLayer).opacity = opacity;
        // A layer also pushes a copy, so a fill or transform set inside the layer is dropped again
        // at endTransparencyLayer.
        states.push_back (states.back());
        renderer.beginTransparencyLayer (opacity);
    }
    void endTransparencyLayer() override
    {
        record (Kind::endLayer);
        if (states.size() > 1)
            states.pop_back();
        renderer.endTransparencyLayer();
    }
    void setFill (const juce::FillType& f) override
    {
        state().fill = f;
        renderer.setFill (f);
    }
    void setOpacity (float o) override
    {
        // Changes the opacity of the current fill, so Ops recorded afterwards carry it.
        state().fill.setOpacity (o);
        renderer.setOpacity (o);
    }
    void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override { renderer.setInterpolationQuality (q); }
    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        // Kept as floats so both overloads give the same kind of record; the replace flag is not
        // recorded.
        record (Kind::fillRect).rect = r.toFloat();
        renderer.fillRect (r, replace);
    }
    void fillRect (const juce::Rectangle<float>& r) override
    {
        record (Kind::fillRect).rect = r;
        renderer.fillRect (r);
    }
    void fillRectList (const juce::RectangleList<float>& list) override
    {
        // Only the bounding box is kept: rectangles (0,0,10,10) and (20,0,10,10) are recorded as
        // (0,0,30,10).
        record (Kind::fillRectList).rect = list.getBounds();
        renderer.fillRectList (list);
    }
    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        auto& op = record (Kind::fillPath);
        op.path = p;
        op.transform = t.followedBy (state().transform);
        renderer.fillPath (p, t);
    }
    void drawImage (const juce::Image& i, const juce::AffineTransform& t) override
    {
        auto& op = record (Kind::drawImage);
        op.image = i;
        op.transform = t.followedBy (state().transform);
        renderer.drawImage (i, t);
    }
    void drawLine (const juce::Line<float>& l) override { renderer.drawLine (l); }
    void setFont (const juce::Font& f) override { renderer.setFont (f); }
    const juce::Font& getFont() override { return renderer.getFont(); }
    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        // Only the transform is recorded; the glyph number is not kept.
        record (Kind::drawGlyph).transform = t.followedBy (state().transform);
        renderer.drawGlyph (glyph, t);
    }
    bool drawTextLayout (const juce::AttributedString& s, const juce::Rectangle<float>& r) override
    {
        return renderer.drawTextLayout (s, r);
    }

private:
    struct State
    {
        juce::FillType fill;
        juce::AffineTransform transform;
    };

    State& state() { return states.back(); }

    Op& record (Kind kind)
    {
        // Copies the current fill and transform, so a later setFill does not change earlier Ops.
        // The returned reference is valid only until the next push_back, which may reallocate.
        ops.push_back ({ kind, state().fill, state().transform, {}, {}, {}, 1.0f });
        return ops.back();
    }

    // Does the real drawing, and answers every clip query because the clip is not tracked here.
    juce::LowLevelGraphicsSoftwareRenderer renderer;
    std::vector<State> states;
};
} // namespace drovel3::glass::test
