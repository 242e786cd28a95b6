/*
 * Draws the de-esser's analyser: input and output spectra, the energy between them shaded, the
 * detection band with draggable edges and typed value boxes, a ride line and a flash on each newly
 * published event. updateFromProcessor drains both sample FIFOs, runs a windowed FFT once a full
 * history is held, eases the ride level and reads the event feed, repainting only when something
 * moved. paint draws a cached grid image, then layers the band, spectra, removed region, edges,
 * ride line, flash, handles and labels.
 */
#include "editor/EssAnalyzer.h"

#include "editor/Theme.h"
#include "processor/ParameterIds.h"
#include "processor/WendrelAudioProcessor.h"
#include "toolkit/GlassPalette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace wendrel::ui
{
namespace
{
juce::RangedAudioParameter& parameterOf (WendrelAudioProcessor& p, const char* id)
{
    auto* parameter = p.apvts.getParameter (id);
    jassert (parameter != nullptr);
    return *parameter;
}

// "4500 Hz": general notation with up to six significant digits.
juce::String formatEdge (float hz)
{
    char text[48];
    // %g keeps up to six significant digits in plain notation below a million, so 4500 gives "4500
    // Hz" and 12345.6 gives "12345.6 Hz".
    std::snprintf (text, sizeof (text), "%g Hz", static_cast<double> (hz));
    return text;
}

// Handle labels: 4.5k, 10.0k, and whole hertz below 1 kHz.
juce::String edgeLabel (double hz)
{
    if (hz >= 1000.0)
        return juce::String (hz / 1000.0, 1) + "k";

    // The cast truncates, so 850.7 Hz shows "850"; from 1 kHz up one decimal is kept, so 10000
    // shows "10.0k".
    return juce::String (static_cast<int> (hz));
}

constexpr float plotRightMargin = 34.0f;
constexpr float plotBottomMargin = 18.0f;
constexpr double flashSeconds = 0.6;
constexpr float rideOffsetDb = 38.0f; // the offset "absThreshold" shows its value with
} // namespace

// A change to either band parameter re-lays the value boxes and repaints; sendInitialUpdate runs
// that once with the current values.
EssAnalyzer::EssAnalyzer (WendrelAudioProcessor& p)
    : processor (p),
      bandLoAttachment (parameterOf (p, params::ids::bandLo), [this] (float) { layoutValueEntries(); repaint(); }, nullptr),
      bandHiAttachment (parameterOf (p, params::ids::bandHi), [this] (float) { layoutValueEntries(); repaint(); }, nullptr)
{
    bandLoParameter = &parameterOf (p, params::ids::bandLo);
    bandHiParameter = &parameterOf (p, params::ids::bandHi);
    std::fill (inputDb.begin(), inputDb.end(), 0.0f);
    std::fill (outputDb.begin(), outputDb.end(), 0.0f);

    bandLoAttachment.sendInitialUpdate();
    bandHiAttachment.sendInitialUpdate();

    bandLoCoalescer.attach (bandLoParameter);
    bandHiCoalescer.attach (bandHiParameter);

    static const char* const ids[] = { params::ids::bandLo, params::ids::bandHi };
    static const char* const names[] = { "LOW EDGE", "HIGH EDGE" };
    const juce::String tooltip ("Exact band edge in Hz or kHz; limited by the other edge. Enter commits; Escape cancels.");
    juce::Component::SafePointer<EssAnalyzer> safeThis (this);

    for (int i = 0; i < 2; ++i)
    {
        // One box per edge, index 0 low and 1 high, with the parameter id as component id and the
        // tree's undo manager.
        auto box = std::make_unique<BandValueEntry> (parameterOf (p, ids[i]), names[i], tooltip, p.apvts.undoManager);
        box->setComponentID (ids[i]);
        box->setColours (juce::Colour (0xff0b1015), drovel3::glass::palette::textBright, theme::accent);
        // "4.5 kHz" parses as 4500 Hz, anything else as hertz; the value must lie in the edge's
        // fixed span, 1 to 16 kHz low or 2 to 20 kHz high, so "25k" for the high edge is refused,
        // and is then clamped into edgeLimits.
        box->setTextConversion (formatEdge, [safeThis, i] (const juce::String& text) -> std::optional<float>
        {
            if (safeThis == nullptr)
                return std::nullopt;

            const auto trimmed = text.trim();
            const auto kilo = trimmed.endsWithIgnoreCase ("kHz");
            auto value = drovel3::ui::parseNumber (trimmed, kilo ? "kHz" : "Hz");

            if (! value.has_value())
                return std::nullopt;

            const auto hz = static_cast<double> (*value) * (kilo ? 1000.0 : 1.0);
            const auto low = i == 0 ? 1000.0 : 2000.0;
            const auto high = i == 0 ? 16000.0 : 20000.0;

            if (! std::isfinite (hz) || hz < low || hz > high)
                return std::nullopt;

            const auto [minHz, maxHz] = safeThis->edgeLimits (i);

            // Inverted limits leave no valid value, so the text is refused instead of clamped.
            if (minHz > maxHz)
                return std::nullopt;

            return juce::jlimit (minHz, maxHz, static_cast<float> (hz));
        });
        // Touching one box ends any band drag and cancels typing in the other box, index 1 - i, so
        // the two do not edit together; safeThis is read again because endBandGesture runs in
        // between.
        box->onInteraction = [safeThis, i]
        {
            if (safeThis == nullptr)
                return;

            safeThis->endBandGesture();

            if (safeThis != nullptr)
                safeThis->valueEntries[(size_t) (1 - i)]->cancelEdit();
        };
        addChildComponent (*box);
        valueEntries[(size_t) i] = std::move (box);
    }

    setWantsKeyboardFocus (true);

    // The FFT and Hann window are built once at the fixed size and reused by pullSpectrum for
    // every frame.
    fft = std::make_unique<juce::dsp::FFT> (spectrum::fftOrder);
    hannWindow.resize (spectrum::fftSize);
    spectrum::fillHannWindow (hannWindow.getRawDataPointer());

    // Both curves start at the floor, which dbToY places on the plot's bottom, until audio
    // arrives.
    std::fill (inputDb.begin(), inputDb.end(), spectrum::floorDb);
    std::fill (outputDb.begin(), outputDb.end(), spectrum::floorDb);

    setOpaque (true);
    setTitle ("Ess analyzer");
    setDescription ("Input and output spectra; removed energy shaded; band pane and ride line");
}

EssAnalyzer::~EssAnalyzer()
{
    finishBandEdit();
}

void EssAnalyzer::setClock (std::function<double()> secondsClock)
{
    clock = std::move (secondsClock);
}

double EssAnalyzer::now() const
{
    // An injected clock replaces the real one, so flash timing follows whatever setClock supplied;
    // otherwise the high-resolution millisecond counter is used, in seconds.
    return clock != nullptr ? clock() : juce::Time::getMillisecondCounterHiRes() / 1000.0;
}

//==============================================================================
float EssAnalyzer::getPlotWidth() const noexcept { return std::max (static_cast<float> (getWidth()) - plotRightMargin, 0.0f); }
float EssAnalyzer::getPlotHeight() const noexcept { return std::max (static_cast<float> (getHeight()) - plotBottomMargin, 0.0f); }

float EssAnalyzer::frequencyToX (double hz) const noexcept
{
    // lowestHz maps to 0 and lowestHz times axisSpan to the plot's right edge, on a log scale; a
    // non-finite position, as from hz 0, falls to 0.
    const auto position = std::log (hz / spectrum::lowestHz) / std::log (spectrum::axisSpan);
    return getPlotWidth() * static_cast<float> (juce::jlimit (0.0, 1.0, std::isfinite (position) ? position : 0.0));
}

float EssAnalyzer::dbToY (float db) const noexcept
{
    const auto d = juce::jlimit (spectrum::floorDb, spectrum::topDb, db);
    // topDb maps to y 0 and floorDb to the plot's bottom; values outside are clamped.
    return getPlotHeight() * (1.0f - (d - spectrum::floorDb) / (spectrum::topDb - spectrum::floorDb));
}

double EssAnalyzer::plainValue (int edge) const
{
    const auto& parameter = edge == 0 ? *bandLoParameter : *bandHiParameter;
    return static_cast<double> (parameter.convertFrom0to1 (parameter.getValue()));
}

//==============================================================================
bool EssAnalyzer::updateFromProcessor()
{
    auto changed = pullSpectrum (processor.inputFifo, inputHistory, inputFill, inputDb);
    // The output pull is written first in the expression so short-circuiting cannot skip it when
    // the input already changed.
    changed = pullSpectrum (processor.outputFifo, outputHistory, outputFill, outputDb) || changed;

    // The ride level eases 35 percent of the way toward the live threshold each call and holds
    // once within 0.15 dB; a 10 dB gap becomes 6.5 dB after one call.
    const auto d = processor.liveThresholdDb.load (std::memory_order_relaxed) - rideLevelDb;

    if (std::abs (d) > 0.15f)
    {
        rideLevelDb += 0.35f * d;
        changed = true;
    }

    std::uint64_t epoch = 0, count = 0;

    // A new epoch or count marks a fresh publication; a count of 0 sets the event time 10 s back
    // so no flash starts.
    if (processor.engine.feed.readHeader (epoch, count)
        && (epoch != lastEpoch || count != lastCount))
    {
        lastEpoch = epoch;
        lastCount = count;
        lastEventTime = count > 0 ? now() : -10.0;
        changed = true;
    }

    // While a flash fades, a change is reported, so repainting continues for the full 0.6 s.
    if (now() - lastEventTime < flashSeconds)
        changed = true;

    if (changed)
        repaint();

    return changed;
}

bool EssAnalyzer::pullSpectrum (engine::SampleFifo& fifo, juce::Array<float>& history, int& fill,
                                std::array<float, spectrum::numBands>& levels)
{
    if (history.size() != spectrum::fftSize)
        history.resize (spectrum::fftSize);

    float chunk[spectrum::drainChunk];
    bool arrived = false;
    auto* h = history.getRawDataPointer();

    // Each chunk shifts the history left by n and appends the chunk at the end, so it holds the
    // newest fftSize samples; fill counts the real ones, capped at fftSize.
    for (;;)
    {
        const auto n = fifo.pop (chunk, spectrum::drainChunk);

        if (n <= 0)
            break;

        arrived = true;
        std::copy (h + n, h + spectrum::fftSize, h);
        std::copy (chunk, chunk + n, h + spectrum::fftSize - n);
        fill = std::min (fill + n, spectrum::fftSize);
    }

    // With no new samples the levels only decay, and the return value says whether that moved
    // them.
    if (! arrived)
        return spectrum::decayBands (levels.data());

    // No analysis until the history has been filled once; after that fill stays at fftSize.
    if (fill < spectrum::fftSize)
        return false;

    if (fftBuffer.size() != 2 * spectrum::fftSize)
        fftBuffer.resize (2 * spectrum::fftSize);

    auto* buffer = fftBuffer.getRawDataPointer();
    const auto* window = hannWindow.getRawDataPointer();

    for (int n = 0; n < spectrum::fftSize; ++n)
        buffer[n] = window[n] * h[n];

    // The upper half is zeroed because the real-only transform works in place on a buffer twice
    // the FFT size.
    std::fill (buffer + spectrum::fftSize, buffer + 2 * spectrum::fftSize, 0.0f);
    fft->performRealOnlyForwardTransform (buffer, false);

    const auto rate = spectrum::effectiveSampleRate (processor.preparedSampleRate.load (std::memory_order_relaxed));

    if (bandBins.sampleRate != rate)
        bandBins.prepare (rate);

    float measured[spectrum::numBands];
    spectrum::measureBands (buffer, bandBins, measured);
    // Ballistics decide whether the levels moved; smoothing across bands then runs without
    // changing that answer.
    const auto changed = spectrum::applyBallistics (levels.data(), measured);
    spectrum::smoothBands (levels.data());
    return changed;
}

//==============================================================================
void EssAnalyzer::spectrumPath (const std::array<float, spectrum::numBands>& levels, juce::Rectangle<float> area,
                                juce::Path& line, juce::Path* fill) const
{
    line.clear();

    for (int i = 0; i < spectrum::numBands; ++i)
    {
        const juce::Point<float> point (area.getX() + frequencyToX (spectrum::bandFrequency (i)),
                                        area.getY() + dbToY (levels[(size_t) i]));

        if (i == 0)
            line.startNewSubPath (point);
        else
            line.lineTo (point);
    }

    // The fill copies the line and closes it down to the area's bottom-right and bottom-left
    // corners.
    if (fill != nullptr)
    {
        *fill = line;
        fill->lineTo (area.getX() + area.getWidth(), area.getY() + area.getHeight());
        fill->lineTo (area.getX(), area.getY() + area.getHeight());
        fill->closeSubPath();
    }
}

void EssAnalyzer::buildRemovedRegion (juce::Path& region) const
{
    region.clear();
    const auto removing = [this] (int i)
    {
        // Input more than 0.75 dB above output and above -81 dB: input -40 with output -42
        // qualifies, -40 with -40.5 does not.
        return inputDb[(size_t) i] > outputDb[(size_t) i] + 0.75f && inputDb[(size_t) i] > -81.0f;
    };
    const auto xOf = [this] (int i) { return frequencyToX (spectrum::bandFrequency (i)); };
    // For removing bands 5 to 8 the outline runs along the input through 5 to 8, then back along
    // the output from 8, stopping at the first earlier band whose gap is 0.75 dB or less, or at
    // band 0.
    const auto closeRun = [&] (int from)
    {
        // Back along the output curve to where the removal began.
        for (int j = from; j >= 0; --j)
        {
            region.lineTo (xOf (j), dbToY (outputDb[(size_t) j]));

            if (outputDb[(size_t) j] + 0.75f >= inputDb[(size_t) j])
                break;
        }

        region.closeSubPath();
    };

    bool open = false;

    for (int i = 0; i < spectrum::numBands; ++i)
    {
        if (removing (i))
        {
            const juce::Point<float> point (xOf (i), dbToY (inputDb[(size_t) i]));

            if (open)
                region.lineTo (point);
            else
                region.startNewSubPath (point);

            open = true;
        }
        else if (open)
        {
            closeRun (i - 1);
            open = false;
        }
    }

    if (open)
        closeRun (spectrum::numBands - 1);
}

void EssAnalyzer::refreshGridCache (float scale)
{
    const auto w = getWidth();
    const auto h = getHeight();

    // The grid image is rebuilt only when the component size or the physical pixel scale changes.
    if (gridCache.isValid() && gridCacheWidth == w && gridCacheHeight == h
        && juce::approximatelyEqual (gridCacheScale, scale))
        return;

    gridCacheWidth = w;
    gridCacheHeight = h;
    gridCacheScale = scale;
    // Sized in physical pixels, rounded up and at least 1 by 1, and drawn through a scale
    // transform so the grid is laid out in component units.
    gridCache = juce::Image (juce::Image::RGB,
                             std::max (1, static_cast<int> (std::ceil (static_cast<float> (w) * scale))),
                             std::max (1, static_cast<int> (std::ceil (static_cast<float> (h) * scale))),
                             true, juce::NativeImageType());

    juce::Graphics g (gridCache);
    g.addTransform (juce::AffineTransform::scale (scale));

    const auto fw = static_cast<float> (w);
    const auto fh = static_cast<float> (h);
    g.setGradientFill (juce::ColourGradient (theme::plotShade, fw / 2.0f, 0.0f, theme::plotDeep, fw / 2.0f, fh, false));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, fw, fh));

    const auto plotW = getPlotWidth();
    const auto plotH = getPlotHeight();

    g.setColour (theme::gridLine);

    for (const auto hz : { 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 })
    {
        const auto x = frequencyToX (hz);
        g.drawLine (x, 0.0f, x, plotH, 1.0f);
    }

    for (const auto db : { 0.0f, -12.0f, -24.0f, -36.0f, -48.0f, -60.0f, -72.0f, -84.0f })
    {
        const auto y = dbToY (db);
        g.setColour (db == 0.0f ? theme::gridZeroLine : theme::gridLine);
        g.drawLine (0.0f, y, plotW, y, 1.0f);
    }
}

void EssAnalyzer::paint (juce::Graphics& g)
{
    // The scale is kept at least 1; the cached image is drawn back through the inverse scale so it
    // covers the component's own area.
    const auto scale = std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
    refreshGridCache (scale);

    if (! g.getClipBounds().isEmpty())
        g.drawImageTransformed (gridCache, juce::AffineTransform::scale (1.0f / gridCacheScale));

    const auto w = static_cast<float> (getWidth());
    const auto plotW = getPlotWidth();
    const auto plotH = getPlotHeight();
    const auto area = juce::Rectangle<float> (0.0f, 0.0f, plotW, plotH);
    const auto lo = plainValue (0);
    const auto hi = plainValue (1);
    const auto xLo = frequencyToX (lo);
    const auto xHi = frequencyToX (hi);

    // Band pane.
    g.setColour (theme::accentHaze);
    g.fillRect (juce::Rectangle<float> (xLo, 0.0f, xHi - xLo, plotH));

    // Input spectrum.
    spectrumPath (inputDb, area, inputLine, &inputFillPath);
    g.setColour (theme::inputCurve.withAlpha (static_cast<juce::uint8> (0x33)));
    g.fillPath (inputFillPath);
    g.setColour (theme::inputCurve.withAlpha (static_cast<juce::uint8> (0x8c)));
    g.strokePath (inputLine, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // Energy the de-esser removes.
    buildRemovedRegion (removedRegion);
    g.setColour (theme::accent.withAlpha (static_cast<juce::uint8> (0x61)));
    g.fillPath (removedRegion);
    g.setColour (theme::accent.withAlpha (static_cast<juce::uint8> (0x99)));
    g.strokePath (removedRegion, juce::PathStrokeType (0.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // Output spectrum with its glow.
    spectrumPath (outputDb, area, outputLine, nullptr);
    g.setColour (theme::accentPale.withAlpha (static_cast<juce::uint8> (0x29)));
    g.strokePath (outputLine, juce::PathStrokeType (4.5f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    g.setColour (theme::accentPale);
    g.strokePath (outputLine, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    // Band edges.
    g.setColour (theme::accentWash);
    g.drawLine (xLo, 0.0f, xLo, plotH, 1.0f);
    g.drawLine (xHi, 0.0f, xHi, plotH, 1.0f);

    // RIDE line, 38 dB below the detector's threshold on the level axis.
    if (rideLevelDb > -84.0f && rideLevelDb < 6.0f)
    {
        // Drawn only while the smoothed level lies strictly between -84 and 6 dB and the line
        // falls more than 4 px inside the plot.
        const auto y = dbToY (rideLevelDb - rideOffsetDb);

        if (y > 4.0f && y < plotH - 4.0f)
        {
            g.setColour (theme::accentSoft.withAlpha (0.28f));
            g.drawLine (xLo, y + 1.5f, xHi, y + 1.5f, 3.0f);
            g.setColour (theme::accentSoft);
            g.drawLine (xLo, y, xHi, y, 1.2f);
            g.setFont (drovel3::glass::makeKernedFont (9.5f, 0.12f, true));
            g.drawText ("RIDE", juce::Rectangle<float> (xLo + 6.0f, y - 14.0f, 60.0f, 12.0f), juce::Justification::left, false);
        }
    }

    // Flash on a newly published ess.
    const auto age = now() - lastEventTime;

    if (age < flashSeconds)
    {
        // k falls from 1 to 0 over 0.6 s and alpha is 0.55 k squared, so at 0.3 s k is 0.5 and
        // alpha about 0.14.
        const auto k = static_cast<float> (1.0 - age / flashSeconds);
        g.setColour (theme::accent.withAlpha (0.55f * k * k));
        g.fillRect (juce::Rectangle<float> (xLo, plotH - 3.0f, xHi - xLo, 2.0f));
    }

    // Edge handles, with the value of an active one.
    const auto isActive = [this] (int edge)
    {
        // Hovering or dragging the band body lights both edges; otherwise only the hovered or
        // dragged edge is active.
        const auto body = static_cast<int> (BandTarget::body);
        return hoverTarget == body || dragTarget == body || hoverTarget == edge || dragTarget == edge;
    };
    const double values[] = { lo, hi };
    const float xs[] = { xLo, xHi };

    for (int edge = 0; edge < 2; ++edge)
    {
        const auto x = xs[edge];
        g.setColour (isActive (edge) ? theme::accent : theme::accentWash);
        g.fillRoundedRectangle (juce::Rectangle<float> (x - 2.0f, 4.0f, 4.0f, 16.0f), 2.0f);
    }

    for (int edge = 0; edge < 2; ++edge)
    {
        // Edge values are drawn only for active edges, and never while the value boxes are shown.
        if (! isActive (edge) || valueEntriesShown)
            continue;

        g.setColour (drovel3::glass::palette::textBright);
        g.setFont (drovel3::glass::makeFont (10.5f, true));
        g.drawText (edgeLabel (values[edge]), juce::Rectangle<float> (xs[edge] - 30.0f, 22.0f, 60.0f, 14.0f),
                    juce::Justification::centred, false);
    }

    // Axis labels.
    g.setColour (drovel3::glass::palette::dim);
    g.setFont (drovel3::glass::makeFont (9.0f, false));
    static const std::pair<double, const char*> frequencyLabels[] = {
        { 50.0, "50" }, { 100.0, "100" }, { 200.0, "200" }, { 500.0, "500" }, { 1000.0, "1k" },
        { 2000.0, "2k" }, { 5000.0, "5k" }, { 10000.0, "10k" }, { 20000.0, "20k" }
    };

    // Each label is centred on its grid line but kept left of the right margin, so the rightmost
    // labels stay clear of the dB column.
    for (const auto& [hz, text] : frequencyLabels)
        g.drawText (text, juce::Rectangle<float> (std::min (w - plotRightMargin, frequencyToX (hz) - 16.0f), plotH + 3.0f, 32.0f, 12.0f),
                    juce::Justification::centred, false);

    for (const auto db : { -24, -48, -72 })
        g.drawText (juce::String (db), juce::Rectangle<float> (plotW + 4.0f, dbToY (static_cast<float> (db)) - 6.0f, 28.0f, 12.0f),
                    juce::Justification::left, false);
}

void EssAnalyzer::resized()
{
    // Only the value boxes need placing here; the grid cache notices the new size on the next
    // paint.
    layoutValueEntries();
}
} // namespace wendrel::ui
