/*
 * Builds the plugin window. The constructor wires each control to its parameter or action, and
 * resized places them all from one EditorLayout::compute result. paint draws the header band,
 * logo, name and footer band behind them, with sizes scaled by the window width. A vblank callback
 * drives onFrame, which pulls fresh data into the analyser and the event strip when the editor is
 * on screen and the frame throttle accepts the time. Clicking an event on the strip shows the
 * inspect card, and a click on the card hides it again.
 */
#include "editor/WendrelAudioProcessorEditor.h"

#include "editor/EditorLayout.h"
#include "editor/Theme.h"
#include "processor/ParameterIds.h"
#include "toolkit/AccessibleText.h"
#include "toolkit/GlassPalette.h"

#include <WendrelEditorArt.h>

namespace wendrel::ui
{
namespace
{
namespace ids = wendrel::params::ids;

juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// Resolves a parameter ID to a reference for the attachments and switches below; the lookup is
// asserted in debug builds.
juce::RangedAudioParameter& parameter (WendrelAudioProcessor& p, const char* id)
{
    auto* found = p.apvts.getParameter (id);
    jassert (found != nullptr); // every ID of the layout exists
    return *found;
}

// Fills a Grid FeelSpec from the five values that differ between knobs; every other field is the
// same for all four.
drovel3::ui::FeelSpec gridFeel (double step, double fineStep, double snapInterval, double detentTolerance,
                                double doubleClickValue)
{
    return { drovel3::ui::FeelSpec::Grid, step, fineStep, 0.0, 0.1, snapInterval, 0.15, 0.0,
             detentTolerance, true, doubleClickValue };
}
} // namespace

WendrelAudioProcessorEditor::WendrelAudioProcessorEditor (WendrelAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      processor (processorToEdit),
      tooltipHost (*this, 700),
      essAnalyzer (processorToEdit),
      essStrip (processorToEdit),
      amountKnob (processorToEdit.apvts, ids::amount, "AMOUNT", 100.0, gridFeel (5.0, 1.0, 0.0, 0.0, 100.0), false),
      rangeKnob (processorToEdit.apvts, ids::range, "RANGE", 6.0, gridFeel (0.5, 0.1, 1.0, 0.35, 6.0), false),
      speedKnob (processorToEdit.apvts, ids::speed, "SPEED", 0.0, gridFeel (5.0, 1.0, 0.0, 0.0, 0.0), false),
      outputKnob (processorToEdit.apvts, ids::output, "OUTPUT", 0.0, gridFeel (0.5, 0.1, 1.0, 0.35, 0.0), false),
      styleSwitch (parameter (processorToEdit, ids::style), parameter (processorToEdit, ids::latencyMode)),
      listenChips (parameter (processorToEdit, ids::listen)),
      learnChip ("LEARN", utf8 (learnTooltip)),
      drawerChip ("DRAWER", utf8 ("DRAWER \xe2\x80\x94 threshold mode, latency, stereo, trims, sensitivity")),
      bypassChip ("BYPASS", utf8 ("BYPASS \xe2\x80\x94 gain-matched, click-free; honest to \xc2\xb1" "0.1 dB")),
      optionsChip ("OPTIONS", utf8 ("OPTIONS \xe2\x80\x94 tooltips and the keyboard-shortcut guide")),
      bypassAttachment (parameter (processorToEdit, ids::bypass), [this] (float v) { bypassChip.setLit (v > 0.5f); }, nullptr),
      presetMenu (processorToEdit.makeUserPresetAdapter(), this),
      presetChip ("Default",
                  utf8 ("PRESETS \xe2\x80\x94 24 factory starting points, named for the source they were tuned on, "
                        "plus your own saved presets; save, rename and delete yours from this menu. "
                        "Your settings also live in the DAW session")),
      snapshotAChip ("A", "Snapshot A"),
      snapshotBChip ("B", "Snapshot B"),
      copySnapshotChip (utf8 ("A\xe2\x86\x92" "B"), "Copy the live slot to the other"),
      drawerPanel (processorToEdit.apvts),
      vblank (this, [this] { onFrame (juce::Time::getMillisecondCounterHiRes() / 1000.0); })
{
    setLookAndFeel (&lookAndFeel);
    lookAndFeel.setAccent (theme::accent, theme::accentHighlight());

    // Tooltips start on or off from the flag stored in the shared settings file.
    tooltipHost.setTooltipsEnabled (
        tooltipHost.getSettings()->getBool (drovel3::ui::detail::SharedSettingsFile::showTooltipsKey));

    addAndMakeVisible (essAnalyzer);
    addAndMakeVisible (essStrip);
    essStrip.onEventClicked = [this] (wendrel::engine::PublishedEvent e, bool readable) { showInspectCard (e, readable); };

    for (auto* knob : { &amountKnob, &rangeKnob, &speedKnob, &outputKnob })
        addAndMakeVisible (*knob);
    amountKnob.slider.setTooltip (utf8 ("AMOUNT \xe2\x80\x94 the target: how deep esses are reshaped toward the voice; "
                                             "0\xe2\x80\x93" "150%. Shift = fine, double-click resets"));
    rangeKnob.slider.setTooltip (utf8 ("RANGE \xe2\x80\x94 the hard depth cap; 0\xe2\x80\x93" "24 dB. Nothing ever "
                                            "exceeds it. Shift = fine, double-click resets"));
    speedKnob.slider.setTooltip (utf8 ("SPEED \xe2\x80\x94 trims the auto attack and release together; "
                                            "\xc2\xb1" "50%. Shift = fine, double-click resets"));
    outputKnob.slider.setTooltip (utf8 ("OUTPUT \xe2\x80\x94 output trim; \xc2\xb1" "12 dB. Shift = fine, "
                                             "double-click resets"));

    addAndMakeVisible (styleSwitch);
    addAndMakeVisible (listenChips);
    addAndMakeVisible (learnChip);
    learnChip.onClick = [this] { runLearn(); };

    addAndMakeVisible (drawerChip);
    drawerChip.makeToggleable();
    // The drawer toggles on its panel's own visibility, so the chip's toggle state is not
    // consulted.
    drawerChip.onClick = [this] { setDrawerOpen (! drawerPanel.isVisible()); };

    addAndMakeVisible (bypassChip);
    bypassChip.makeToggleable();
    // The initial update lights the chip from the bypass parameter's current value.
    bypassAttachment.sendInitialUpdate();
    bypassChip.onClick = [this] { toggleBypass(); };

    addAndMakeVisible (optionsChip);
    optionsChip.onClick = [this] { showOptionsMenu(); };

    addAndMakeVisible (presetChip);
    presetMenu.onCurrentNameChanged = [this] (const juce::String& name) { presetChip.setText (name); };
    presetMenu.onPresetsChanged = [this]
    {
        // After a save, rename or delete; a deleted current preset leaves the old name showing.
        if (presetMenu.getCurrentName().isNotEmpty())
            presetChip.setText (presetMenu.getCurrentName());
    };
    presetChip.onClick = [this] { showPresetMenu(); };

    addAndMakeVisible (snapshotAChip);
    addAndMakeVisible (snapshotBChip);
    addAndMakeVisible (copySnapshotChip);
    snapshotAChip.makeToggleable();
    snapshotBChip.makeToggleable();
    // The chips show the current snapshot slot before any click.
    refreshSnapshotChips();
    // These handlers guard with a SafePointer, so a click arriving after the editor is gone does
    // nothing.
    snapshotAChip.onClick = [self = juce::Component::SafePointer (this)]
    {
        if (self != nullptr)
            self->selectSnapshot (true);
    };
    snapshotBChip.onClick = [self = juce::Component::SafePointer (this)]
    {
        if (self != nullptr)
            self->selectSnapshot (false);
    };
    copySnapshotChip.onClick = [this] { copySnapshot(); };
    snapshotAChip.setTooltip ("Snapshot A");
    snapshotBChip.setTooltip ("Snapshot B");
    copySnapshotChip.setTooltip ("Copies the live settings onto the other slot");

    // Added hidden: the drawer and the inspect card appear only on demand.
    addChildComponent (drawerPanel);
    addChildComponent (inspectCard);
    inspectCard.onClick = [this] { inspectCard.setVisible (false); };

    fillShortcutTable();

    setWantsKeyboardFocus (true);
    drovel3::glass::setAccessibleText (*this, "Wendrel De-Esser", "Surgical, level-tracked de-esser");

    setResizable (true, true);
    setResizeLimits (EditorLayout::minWidth, EditorLayout::minHeight, EditorLayout::maxWidth, EditorLayout::maxHeight);
    setSize (EditorLayout::defaultWidth, EditorLayout::defaultHeight);
}

WendrelAudioProcessorEditor::~WendrelAudioProcessorEditor()
{
    // Nothing may reach the look-and-feel member while the children go.
    setLookAndFeel (nullptr);

    // A popup menu opened from a chip outlives the chip in JUCE unless it is told to
    // go. Any menu open in another window would close on the click that closes this one.
    juce::PopupMenu::dismissAllActiveMenus();
}

ExactKnob& WendrelAudioProcessorEditor::getKnob (int index) noexcept
{
    ExactKnob* knobs[] { &amountKnob, &rangeKnob, &speedKnob, &outputKnob };
    // An out-of-range index is clamped, so -1 gives amount and 9 gives output.
    return *knobs[juce::jlimit (0, 3, index)];
}

void WendrelAudioProcessorEditor::visibilityChanged()
{
    // Re-applies the renderer choice whenever the editor is shown or moved to another parent.
    rendererChoice.apply (*this);
}

void WendrelAudioProcessorEditor::parentHierarchyChanged()
{
    rendererChoice.apply (*this);
}

const juce::Image& WendrelAudioProcessorEditor::getLogo()
{
    // Decoded once on first use and kept for the life of the process; a failed decode leaves an
    // invalid image, which paint skips.
    static const juce::Image logo = []
    {
        auto decoded = juce::ImageFileFormat::loadFrom (WendrelEditorArt::logo_png, (size_t) WendrelEditorArt::logo_pngSize);
        return decoded.isValid() ? juce::SoftwareImageType().convert (decoded) : juce::Image();
    }();
    return logo;
}

void WendrelAudioProcessorEditor::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    const float s = EditorLayout::scaleFor (W);
    // R turns a layout size in base units into pixels at the current scale.
    const auto R = [s] (float k) { return EditorLayout::scaled (s, k); };

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff10141au), (float) (W / 2), 0.0f,
                                             theme::plotDeep, (float) (W / 2), (float) H, false));
    g.fillAll();

    const juce::Colour band (0xff0d1116u);
    g.setColour (band);
    // The header band is R(44) tall, with a one-pixel line on its bottom row.
    g.fillRect (0, 0, W, juce::jmax (0, R (44)));
    if (W > 0)
    {
        g.setColour (drovel3::glass::palette::line);
        g.fillRect (0, R (44) - 1, W, 1);
    }

    // The header box is one pixel taller each way than the chips' box, on purpose.
    const int boxY = R (10);
    const int boxWidth = juce::jmax (0, W - 2 * R (14));
    // The box height is the header band less a margin of R(10) at the top and at the bottom.
    const int h = juce::jmax (0, R (44) - 2 * R (10));

    const auto& logo = getLogo();
    if (logo.isValid() && s * 40.0f > 0.0f && h > 0)
    {
        // The logo is fitted to the box height, then shrunk further if that would make it wider
        // than s·40. For example, a 100×50 logo in a 24 px box at s = 1 first gets scale 0.48,
        // which makes it 48 px wide, so it is cut to 0.4.
        float scale = (float) h / (float) logo.getHeight();
        if ((float) logo.getWidth() * scale > s * 40.0f)
            scale = s * 40.0f / (float) logo.getWidth();

        juce::Graphics::ScopedSaveState state (g);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        const float logoW = (float) logo.getWidth() * scale, logoH = (float) logo.getHeight() * scale;
        // Vertically centred in the header box and drawn at its computed size.
        g.drawImage (logo, juce::Rectangle<float> ((float) R (14), (float) boxY + ((float) h - logoH) * 0.5f, logoW, logoH),
                     juce::RectanglePlacement::stretchToFit);
    }

    g.setColour (drovel3::glass::palette::muted);
    g.setFont (drovel3::glass::makeKernedFont (11.0f * s, 0.18f, true));
    // The name starts R(50) to the right of the logo's left edge.
    g.drawText ("WENDREL", juce::Rectangle<int> (R (14) + R (50), boxY, juce::jmax (0, boxWidth - R (50)), h),
                juce::Justification::centredLeft, true);

    // The footer band is R(128) tall and ends R(16) above the window's bottom edge.
    const int footerTop = H - R (128) - R (16);
    g.setColour (band);
    g.fillRect (0, footerTop, W, juce::jmax (0, R (128)));
    if (W > 0)
    {
        g.setColour (drovel3::glass::palette::line);
        g.fillRect (0, footerTop, W, 1);
    }

    g.setColour (drovel3::glass::palette::dim);
    g.setFont (drovel3::glass::makeFont (9.0f, false));
    // A small label, right-aligned in the bottom 12 px, 3 px up from the edge and 14 px in from
    // each side.
    g.drawText ("Tesmar", juce::Rectangle<int> (0, 0, W, H).withTrimmedBottom (3).removeFromBottom (12).reduced (14, 0),
                juce::Justification::centredRight, true);
}

void WendrelAudioProcessorEditor::resized()
{
    // All bounds come from a single layout computed for the current size.
    const auto layout = EditorLayout::compute (getWidth(), getHeight());

    presetChip.setBounds (layout.presetChip);
    copySnapshotChip.setBounds (layout.copySnapshotChip);
    snapshotBChip.setBounds (layout.snapshotBChip);
    snapshotAChip.setBounds (layout.snapshotAChip);
    essStrip.setBounds (layout.strip);
    essAnalyzer.setBounds (layout.analyzer);
    learnChip.setBounds (layout.learnChip);
    drawerChip.setBounds (layout.drawerChip);
    bypassChip.setBounds (layout.bypassChip);
    optionsChip.setBounds (layout.optionsChip);
    amountKnob.setBounds (layout.amountKnob);
    rangeKnob.setBounds (layout.rangeKnob);
    styleSwitch.setBounds (layout.styleSwitch);
    speedKnob.setBounds (layout.speedKnob);
    listenChips.setBounds (layout.listenChips);
    outputKnob.setBounds (layout.outputKnob);

    // After uiScale is set, each knob is re-laid out and repainted directly, since setBounds calls
    // resized only when a knob's size changes.
    for (auto* knob : { &amountKnob, &rangeKnob, &speedKnob, &outputKnob })
    {
        knob->uiScale = layout.scale;
        knob->resized();
        knob->repaint();
    }

    // Hidden panels still get bounds, so they open in place.
    drawerPanel.setBounds (layout.drawerPanel);
    inspectCard.setBounds (layout.inspectCard);
}

void WendrelAudioProcessorEditor::onFrame (double t)
{
    // Skips frames while off screen or when the throttle rejects the time, with t in seconds taken
    // from the high-resolution millisecond counter.
    if (! FrameThrottle::isOnScreen (*this) || ! frameThrottle.accept (t))
        return;

    essAnalyzer.updateFromProcessor();
    essStrip.updateFromProcessor();
}

void WendrelAudioProcessorEditor::showInspectCard (wendrel::engine::PublishedEvent e, bool readable)
{
    // Reached from the strip's onEventClicked with the event and its readable flag.
    inspectCard.showInspectCard (e, readable);
}
} // namespace wendrel::ui
