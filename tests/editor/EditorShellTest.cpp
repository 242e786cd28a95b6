// The editor window as a whole: its children, size limits, texts and chrome.
#include "editor/EditorLayout.h"
#include "editor/Theme.h"
#include "tests/editor/support/EditorShellHarness.h"
#include "tests/toolkit/HostRecorder.h"
#include "toolkit/GlassPalette.h"

#include <gtest/gtest.h>

namespace
{
using editortest::EditorShellHarness;
using wendrel::ui::EditorLayout;
using Editor = wendrel::ui::WendrelAudioProcessorEditor;

// The literals below hold UTF-8 byte escapes. Wrapping them as UTF-8 makes `juce::String` decode
// the multi-byte characters instead of reading each byte as its own character.
juce::String utf8 (const char* t) { return juce::String (juce::CharPointer_UTF8 (t)); }

TEST (EditorShell, ProcessorBuildsTheProductsEditor)
{
    wendrel::test::SettingsSandbox sandbox;
    wendrel::WendrelAudioProcessor processor;
    // The processor's own `createEditor` is checked, so a host gets this editor type at its
    // opening size.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (nullptr, dynamic_cast<Editor*> (editor.get()));
    EXPECT_EQ (1100, editor->getWidth());
    EXPECT_EQ (680, editor->getHeight());
}

// The resize limits 880 x 540 and 1760 x 1088 are the smallest and largest sizes checked in the
// layout test.
TEST (EditorShell, OpensAtItsSizeWithItsResizeLimits)
{
    EditorShellHarness h;
    auto& e = *h.editor;
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 1100, 680), e.getLocalBounds());
    EXPECT_TRUE (e.isResizable());
    auto* constrainer = e.getConstrainer();
    ASSERT_NE (nullptr, constrainer);
    EXPECT_EQ (880, constrainer->getMinimumWidth());
    EXPECT_EQ (540, constrainer->getMinimumHeight());
    EXPECT_EQ (1760, constrainer->getMaximumWidth());
    EXPECT_EQ (1088, constrainer->getMaximumHeight());
    EXPECT_TRUE (e.getWantsKeyboardFocus());
    EXPECT_EQ ("Wendrel De-Esser", e.getTitle());
    EXPECT_EQ ("Surgical, level-tracked de-esser", e.getDescription());
}

TEST (EditorShell, ChildrenFollowTheLayoutAtEverySize)
{
    EditorShellHarness h;
    auto& e = *h.editor;
    // 1321 x 777 is off the opening aspect ratio and is not one of the tabled sizes, so the editor
    // must follow `compute` for any size it is given.
    for (auto [w, hgt] : { std::pair { 1100, 680 }, std::pair { 880, 540 }, std::pair { 1760, 1088 }, std::pair { 1321, 777 } })
    {
        e.setSize (w, hgt);
        const auto l = EditorLayout::compute (w, hgt);
        SCOPED_TRACE (juce::String (w) + " x " + juce::String (hgt));
        const std::pair<juce::Component*, juce::Rectangle<int>> expected[] {
            { &e.getPresetChip(), l.presetChip }, { &e.getSnapshotAChip(), l.snapshotAChip },
            { &e.getSnapshotBChip(), l.snapshotBChip }, { &e.getCopySnapshotChip(), l.copySnapshotChip },
            { &e.getAnalyzer(), l.analyzer }, { &e.getStrip(), l.strip },
            { &e.getLearnChip(), l.learnChip }, { &e.getDrawerChip(), l.drawerChip },
            { &e.getBypassChip(), l.bypassChip }, { &e.getOptionsChip(), l.optionsChip },
            { &e.getKnob (0), l.amountKnob }, { &e.getKnob (1), l.rangeKnob }, { &e.getStyleSwitch(), l.styleSwitch },
            { &e.getKnob (2), l.speedKnob }, { &e.getListenChips(), l.listenChips }, { &e.getKnob (3), l.outputKnob },
            { &e.getDrawerPanel(), l.drawerPanel }, { &e.getInspectCard(), l.inspectCard },
        };
        for (const auto& [child, rect] : expected)
        {
            EXPECT_EQ (rect, child->getBounds()) << child->getTitle() << " " << child->getBounds().toString();
            EXPECT_EQ (&e, child->getParentComponent());
        }
        // Each knob also gets the layout's scale, so its drawing scales along with its bounds.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (l.scale, e.getKnob (k).uiScale);
    }
}

TEST (EditorShell, ChipsKnobsAndOverlaysStartAsDescribed)
{
    EditorShellHarness h;
    auto& e = *h.editor;
    // If the tooltip is null, the text checks are skipped. If only the description is null, the
    // description must equal the tooltip.
    struct Chip { wendrel::ui::GlassChipButton& chip; const char* text; const char* tooltip; const char* description; };
    // A literal is split after an escape such as `\xc2\xb1` or `\xe2\x86\x92` because a hex escape
    // would also take the next hex digit, such as `0` or `B`.
    const Chip chips[] {
        { e.getLearnChip(), "LEARN", Editor::learnTooltip, Editor::learnTooltip },
        { e.getDrawerChip(), "DRAWER", "DRAWER \xe2\x80\x94 threshold mode, latency, stereo, trims, sensitivity", nullptr },
        { e.getBypassChip(), "BYPASS", "BYPASS \xe2\x80\x94 gain-matched, click-free; honest to \xc2\xb1" "0.1 dB", nullptr },
        { e.getOptionsChip(), "OPTIONS", "OPTIONS \xe2\x80\x94 tooltips and the keyboard-shortcut guide", nullptr },
        { e.getPresetChip(), "Default", nullptr, nullptr },
        { e.getSnapshotAChip(), "A", "Snapshot A", "Snapshot A" },
        { e.getSnapshotBChip(), "B", "Snapshot B", "Snapshot B" },
        { e.getCopySnapshotChip(), "A\xe2\x86\x92" "B", "Copies the live settings onto the other slot", "Copy the live slot to the other" },
    };
    for (const auto& c : chips)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (utf8 (c.text), c.chip.getButtonText());
        EXPECT_EQ (utf8 (c.text), c.chip.getTitle());
        EXPECT_TRUE (c.chip.isVisible());
        if (c.tooltip != nullptr)
        {
            EXPECT_EQ (utf8 (c.tooltip), c.chip.getTooltip());
            EXPECT_EQ (utf8 (c.description != nullptr ? c.description : c.tooltip), c.chip.getDescription());
        }
    }
    // Only the start of the preset tooltip is fixed here.
    EXPECT_TRUE (e.getPresetChip().getTooltip().startsWith (utf8 ("PRESETS \xe2\x80\x94 24 factory starting points")));
    EXPECT_TRUE (e.getDrawerChip().getClickingTogglesState());
    EXPECT_TRUE (e.getBypassChip().getClickingTogglesState());
    EXPECT_TRUE (e.getSnapshotAChip().getClickingTogglesState());
    // LEARN is a momentary chip. Clicking it does not toggle a state, unlike DRAWER, BYPASS and
    // snapshot A.
    EXPECT_FALSE (e.getLearnChip().getClickingTogglesState());
    EXPECT_TRUE (e.getSnapshotAChip().isLit());
    EXPECT_FALSE (e.getSnapshotBChip().isLit());
    EXPECT_FALSE (e.getBypassChip().isLit());

    EXPECT_FALSE (e.getDrawerPanel().isVisible());
    EXPECT_FALSE (e.getInspectCard().isVisible());
    // No shortcut sheet exists until one is asked for.
    EXPECT_EQ (nullptr, e.getShortcutSheet());
    EXPECT_TRUE (e.getAnalyzer().isVisible());
    EXPECT_TRUE (e.getStrip().isVisible());

    const char* knobTips[] {
        "AMOUNT \xe2\x80\x94 the target: how deep esses are reshaped toward the voice; 0\xe2\x80\x93" "150%. Shift = fine, double-click resets",
        "RANGE \xe2\x80\x94 the hard depth cap; 0\xe2\x80\x93" "24 dB. Nothing ever exceeds it. Shift = fine, double-click resets",
        "SPEED \xe2\x80\x94 trims the auto attack and release together; \xc2\xb1" "50%. Shift = fine, double-click resets",
        "OUTPUT \xe2\x80\x94 output trim; \xc2\xb1" "12 dB. Shift = fine, double-click resets",
    };
    const char* labels[] { "AMOUNT", "RANGE", "SPEED", "OUTPUT" };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (utf8 (knobTips[k]), e.getKnob (k).slider.getTooltip());
        EXPECT_EQ (labels[k], e.getKnob (k).getLabel());
        // Every knob opens in its full form, not its compact one.
        EXPECT_FALSE (e.getKnob (k).isCompact());
    }

    // The look-and-feel carries the product's accent pair.
    EXPECT_EQ (wendrel::ui::theme::accent, e.getGlassLookAndFeel().getAccent());
    EXPECT_EQ (wendrel::ui::theme::accentHighlight(), e.getGlassLookAndFeel().getAccentHighlight());
    // The editor uses its own look-and-feel, so its children inherit the accent pair.
    EXPECT_EQ (&e.getGlassLookAndFeel(), &e.getLookAndFeel());
}

TEST (EditorShell, TooltipsFollowTheSharedSetting)
{
    for (bool on : { true, false })
    {
        // A fresh sandbox, settings file, processor and editor are made for each value. The editor
        // must read the shared setting when it is built, not keep a value from an earlier run.
        wendrel::test::SettingsSandbox sandbox;
        sandbox.writeSettings ({ { "showTooltips", on ? "1" : "0" } });
        wendrel::WendrelAudioProcessor processor;
        Editor editor (processor);
        EXPECT_EQ (on, editor.getTooltipHost().areTooltipsEnabled()) << on;
    }
}

TEST (EditorShell, BypassChipLightsFromTheParameterAtConstruction)
{
    wendrel::test::SettingsSandbox sandbox;
    wendrel::WendrelAudioProcessor processor;
    // Bypass is set before the editor exists, so the chip can only be lit if the constructor reads
    // the parameter.
    feeltest::setPlain (*processor.apvts.getParameter ("bypass"), 1.0f);
    Editor editor (processor);
    EXPECT_TRUE (editor.getBypassChip().isLit());
    EXPECT_TRUE (editor.getBypassChip().getToggleState());
}

TEST (EditorShell, ChromeColoursAtChosenPoints)
{
    EditorShellHarness h;
    auto& e = *h.editor;
    for (auto [w, hgt] : { std::pair { 1100, 680 }, std::pair { 880, 540 }, std::pair { 1760, 1088 } })
    {
        e.setSize (w, hgt);
        // `scaleFor` and `scaled` rebuild the layout's own rounding, so the sampled points follow
        // the header and footer at each size.
        const float s = EditorLayout::scaleFor (w);
        const auto R = [s] (float k) { return EditorLayout::scaled (s, k); };
        const auto image = editortest::snapshot (e);
        SCOPED_TRACE (w);
        const juce::Colour band (0xff0d1116u);
        EXPECT_EQ (band, image.getPixelAt (w / 4, 2));                               // header band
        // `R (44) - 1` is the header's last row, where the rule is drawn.
        EXPECT_EQ (drovel3::glass::palette::line, image.getPixelAt (w / 4, R (44) - 1)); // header rule
        // This is the footer's top edge, which is also the strip's bottom (`hgt - R(128) -
        // R(16)`), where the footer rule is drawn.
        const int footerTop = hgt - R (128) - R (16);
        EXPECT_EQ (drovel3::glass::palette::line, image.getPixelAt (5, footerTop));   // footer rule
        EXPECT_EQ (band, image.getPixelAt (5, footerTop + 20));                       // footer band, left margin
        // Below the footer: the background gradient, near its bottom colour.
        const auto bottom = image.getPixelAt (5, hgt - 2);
        EXPECT_NEAR (wendrel::ui::theme::plotDeep.getRed(), bottom.getRed(), 2);
        EXPECT_NEAR (wendrel::ui::theme::plotDeep.getBlue(), bottom.getBlue(), 2);

        // The logo: accent-like pixels somewhere in its box, none beyond 40 s wide.
        int accentish = 0;
        // The logo box starts `R (14)` from the left and spans `R (10)` to `R (34)` vertically.
        // Its width of 40 x s is truncated rather than rounded.
        for (int y = R (10); y < R (34); ++y)
            for (int x = R (14); x < R (14) + (int) (40.0f * s); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                accentish += (c.getBlue() > 120 && c.getGreen() > 100 && c.getRed() < c.getBlue()) ? 1 : 0;
            }
        EXPECT_GT (accentish, 10);

        // The title in muted grey after the logo, and the maker line at the bottom right.
        int titleInk = 0, makerInk = 0;
        for (int y = R (10); y < R (34); ++y)
            for (int x = R (64); x < R (64) + (int) (70 * s); ++x)
                titleInk += image.getPixelAt (x, y).getBrightness() > 0.3f ? 1 : 0;
        // The maker line is sampled in a fixed-size pixel box at the bottom-right corner, which
        // does not scale with the editor.
        for (int y = hgt - 15; y < hgt - 3; ++y)
            for (int x = w - 60; x < w - 14; ++x)
                makerInk += image.getPixelAt (x, y).getGreen() > 0x30 ? 1 : 0;
        EXPECT_GT (titleInk, 10);
        EXPECT_GT (makerInk, 5);
    }
}

TEST (EditorShell, LogoIsOurOwnPngWithAlpha)
{
    const auto& logo = Editor::getLogo();
    ASSERT_TRUE (logo.isValid());
    EXPECT_EQ (394, logo.getWidth());
    EXPECT_EQ (96, logo.getHeight());
    EXPECT_TRUE (logo.hasAlphaChannel());
    EXPECT_EQ (0, logo.getPixelAt (0, 0).getAlpha());   // transparent corner
    // `getLogo` returns the same object on each call, so the image is decoded only once.
    EXPECT_EQ (&logo, &Editor::getLogo());              // decoded once
}

TEST (EditorShell, DeletingTheEditorClearsItsLookAndFeelFirst)
{
    EditorShellHarness h;
    // A child that notes the look-and-feel it is told about while the editor goes.
    struct Watcher : juce::Component
    {
        // Records the look-and-feel the child has each time it is told of a change.
        void lookAndFeelChanged() override { seen.push_back (&getLookAndFeel()); }
        std::vector<juce::LookAndFeel*> seen;
    };
    Watcher watcher;
    h.editor->addAndMakeVisible (watcher);
    EXPECT_EQ (&h.editor->getGlassLookAndFeel(), &watcher.getLookAndFeel());
    watcher.seen.clear();
    // Destroying the editor must send exactly one change to its children, and it must be to the
    // default look-and-feel. That shows the editor dropped its own look-and-feel before it was
    // destroyed.
    h.editor.reset();
    ASSERT_EQ (1u, watcher.seen.size());
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), watcher.seen[0]);
}
} // namespace
