#include "toolkit/RendererChoice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace
{
using drovel3::ui::RendererChoice;

constexpr const char* enableVar = "DROVEL3_ENABLE_NATIVE_RENDERER";
constexpr const char* forceVar = "DROVEL3_FORCE_SOFTWARE_RENDERER";

// Sets (or unsets) an environment variable for one scope and puts the old value back.
class ScopedEnv
{
public:
    ScopedEnv (const char* nameIn, std::optional<std::string> value) : name (nameIn)
    {
        if (const char* old = std::getenv (name))
            previous = old;
        set (value);
    }
    ~ScopedEnv() { set (previous); }

private:
    void set (const std::optional<std::string>& value)
    {
        if (value)
            ::setenv (name, value->c_str(), 1);
        else
            ::unsetenv (name);
    }

    const char* name;
    std::optional<std::string> previous;
};

// Variable texts with whether each counts as on.
struct EnvValue { std::optional<std::string> text; bool on; };
const EnvValue envValues[] = {
    { std::nullopt, false },
    { "", false },
    { "0", false },
    { "1", true },
    { "yes", false },
    { "true", false },
    { "-1", true },
    { "  +7 frames", true },
    { "\t 00", false },
    { "0x10", false },
    { "- 1", false },
    { "99999999999999999999999", true },
};

TEST (RendererChoice, ReadsTheLeadingInteger)
{
    struct Case { const char* text; long long value; };
    const Case cases[] = {
        { nullptr, 0 }, { "", 0 }, { "0", 0 }, { "1", 1 }, { "-1", -1 }, { "+12abc", 12 },
        { "  \t\n42", 42 }, { "yes", 0 }, { "true", 0 }, { "1e5", 1 }, { "--1", 0 },
        { "+", 0 }, { " 3 4", 3 }, { "0x1f", 0 },
        { "9223372036854775807", std::numeric_limits<long long>::max() },
        { "9223372036854775808", std::numeric_limits<long long>::max() },
        { "123456789012345678901234567890", std::numeric_limits<long long>::max() },
        { "-9223372036854775808", std::numeric_limits<long long>::min() },
        { "-99999999999999999999", std::numeric_limits<long long>::min() },
        { "4294967296", 4294967296LL }, // would wrap to 0 in 32 bits; must stay on
    };
    for (const auto& c : cases)
        EXPECT_EQ (RendererChoice::parseLeadingInteger (c.text), c.value)
            << (c.text == nullptr ? "(null)" : c.text);
}

TEST (RendererChoice, EveryCombinationOfTheVariablesAgainstEngineLists)
{
    // Each engine list with the index expected for a native and a software request.
    struct EngineList { juce::StringArray names; int nativeIndex; int softwareIndex; };
    const EngineList lists[] = {
        { {}, -1, -1 },
        { { "Software Renderer" }, -1, 0 },
        { { "Software Renderer", "Direct2D" }, 1, 0 },
        { { "CoreGraphics Renderer", "Software Renderer" }, 0, 1 },
        { { "Software Renderer", "CoreGraphics Renderer", "Direct2D" }, 2, 0 },
        { { "Direct2D" }, 0, -1 },
        { { "OpenGL Renderer", "CoreGraphics Renderer" }, 1, -1 },
        { { "software renderer", "direct2d", "coregraphics renderer" }, -1, -1 },
        { { "Direct2D ", "Software Renderer " }, -1, -1 },
    };

    for (const auto& enable : envValues)
    {
        for (const auto& force : envValues)
        {
            ScopedEnv e (enableVar, enable.text);
            ScopedEnv f (forceVar, force.text);
            const bool native = enable.on && ! force.on;
            ASSERT_EQ (RendererChoice::nativeRequested(), native)
                << "enable=" << enable.text.value_or ("<unset>")
                << " force=" << force.text.value_or ("<unset>");

            for (const auto& list : lists)
                EXPECT_EQ (RendererChoice::chooseEngine (list.names, RendererChoice::nativeRequested()),
                           native ? list.nativeIndex : list.softwareIndex)
                    << list.names.joinIntoString ("|").toStdString();
        }
    }
}

// The decision on engine lists a Linux window never offers: which index reaches the
// peer, read from the variables at the first decision, and never a second time.
TEST (RendererChoice, FirstDecisionHandsTheChosenEngineToThePeerOnce)
{
    const juce::StringArray offered { "Software Renderer", "Direct2D" };
    struct Case { std::optional<std::string> enable, force; std::vector<int> selected; };
    const Case cases[] = {
        { std::nullopt, std::nullopt, { 0 } },
        { std::string ("1"), std::nullopt, { 1 } },
        { std::string ("1"), std::string ("1"), { 0 } },
        { std::string ("0"), std::nullopt, { 0 } },
    };
    for (const auto& c : cases)
    {
        RendererChoice choice;
        std::vector<int> selected;
        const auto record = [&selected] (int index) { selected.push_back (index); };
        {
            ScopedEnv e (enableVar, c.enable);
            ScopedEnv f (forceVar, c.force);
            choice.applyToEngines (offered, record);
        }
        EXPECT_TRUE (choice.applied);

        // The opposite request later changes nothing: the first decision stands.
        ScopedEnv e (enableVar, std::string (c.selected == std::vector<int> { 1 } ? "0" : "1"));
        choice.applyToEngines (offered, record);
        EXPECT_EQ (selected, c.selected) << c.enable.value_or ("<unset>") << "/" << c.force.value_or ("<unset>");
    }

    // A native request with no native engine on offer leaves the peer's engine alone.
    ScopedEnv e (enableVar, std::string ("1"));
    RendererChoice choice;
    std::vector<int> selected;
    choice.applyToEngines ({ "Software Renderer" }, [&selected] (int index) { selected.push_back (index); });
    EXPECT_TRUE (choice.applied);
    EXPECT_TRUE (selected.empty());
}

class RendererWindow : public juce::Component
{
public:
    RendererWindow() { setSize (200, 120); }
};

// On a real window: nothing is decided before there is a peer, and the decision
// reaches that peer. Linux offers only "Software Renderer", so which engine gets
// picked cannot show here; the test above covers the choice itself.
TEST (RendererChoice, DecidesOnTheFirstCallThatFindsAPeer)
{
    ScopedEnv e (enableVar, std::nullopt);
    ScopedEnv f (forceVar, std::nullopt);

    RendererWindow editor;
    RendererChoice choice;
    EXPECT_FALSE (choice.applied);

    choice.apply (editor); // no peer yet: nothing decided
    EXPECT_FALSE (choice.applied);

    editor.addToDesktop (0);
    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto offered = peer->getAvailableRenderingEngines();
    ASSERT_TRUE (offered.contains ("Software Renderer"));

    choice.apply (editor);
    EXPECT_TRUE (choice.applied);
    EXPECT_EQ (peer->getCurrentRenderingEngine(), offered.indexOf ("Software Renderer"));
    editor.removeFromDesktop();
}

} // namespace
