#include "toolkit/RendererChoice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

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

class RendererWindow : public juce::Component
{
public:
    RendererWindow() { setSize (200, 120); }
};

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

    // Later calls, even with other variables, decide nothing again.
    {
        ScopedEnv later (enableVar, std::string ("1"));
        choice.apply (editor);
        EXPECT_TRUE (choice.applied);
        EXPECT_EQ (peer->getCurrentRenderingEngine(), offered.indexOf ("Software Renderer"));
    }

    editor.removeFromDesktop();
}

TEST (RendererChoice, NativeRequestWithoutANativeEngineLeavesThePeerAlone)
{
    ScopedEnv e (enableVar, std::string ("1"));
    ScopedEnv f (forceVar, std::string ("0"));

    RendererWindow editor;
    editor.addToDesktop (0);
    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto offered = peer->getAvailableRenderingEngines();
    const int before = peer->getCurrentRenderingEngine();

    RendererChoice choice;
    choice.apply (editor);
    EXPECT_TRUE (choice.applied);

    const int native = RendererChoice::chooseEngine (offered, true);
    EXPECT_EQ (peer->getCurrentRenderingEngine(), native >= 0 ? native : before);
    editor.removeFromDesktop();
}
} // namespace
