/*
 * Decides the window's rendering engine once from two environment variables, which are read when
 * the first window peer appears. The forcing variable wins, so native is chosen only when it reads
 * 0 and the enabling one does not. The variables' text is parsed without the C library, and large
 * values saturate.
 */
#include "toolkit/RendererChoice.h"

#include <cstdlib>
#include <limits>

namespace drovel3::ui
{
namespace
{
constexpr const char* enableVariable = "DROVEL3_ENABLE_NATIVE_RENDERER";
constexpr const char* forceVariable = "DROVEL3_FORCE_SOFTWARE_RENDERER";

bool isSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
} // namespace

long long RendererChoice::parseLeadingInteger (const char* text)
{
    if (text == nullptr)
        return 0;

    while (isSpace (*text))
        ++text;

    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = (*text++ == '-');

    // Accumulate as a negative number so that the most negative value fits too.
    constexpr auto lowest = std::numeric_limits<long long>::min();
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        const int digit = *text - '0';
        // Values are accumulated as negatives. Once another digit would pass the lowest long long,
        // the value saturates and the remaining digits are skipped.
        if (value < (lowest + digit) / 10)
        {
            value = lowest;
            while (text[1] >= '0' && text[1] <= '9')
                ++text;
            break;
        }
        value = value * 10 - digit;
    }

    if (negative)
        return value;

    // Saturated positive input such as "9223372036854775808" cannot be negated, so it returns the
    // largest long long.
    return value == lowest ? std::numeric_limits<long long>::max() : -value;
}

long long RendererChoice::readEnvironmentInteger (const char* variableName)
{
    return parseLeadingInteger (std::getenv (variableName));
}

bool RendererChoice::nativeRequested()
{
    return readEnvironmentInteger (forceVariable) == 0
        && readEnvironmentInteger (enableVariable) != 0;
}

int RendererChoice::chooseEngine (const juce::StringArray& offeredEngines, bool native)
{
    if (native)
    {
        // Direct2D is preferred, then CoreGraphics. If neither is offered, the result is -1 and
        // the peer's engine stays.
        const int direct2D = offeredEngines.indexOf ("Direct2D");
        return direct2D >= 0 ? direct2D : offeredEngines.indexOf ("CoreGraphics Renderer");
    }

    return offeredEngines.indexOf ("Software Renderer");
}

void RendererChoice::apply (juce::Component& editor)
{
    if (applied)
        return;

    auto* peer = editor.getPeer();
    if (peer == nullptr)
        return; // not on screen yet; a later call decides

    applyToEngines (peer->getAvailableRenderingEngines(),
                    [peer] (int index) { peer->setCurrentRenderingEngine (index); });
}

void RendererChoice::applyToEngines (const juce::StringArray& offeredEngines,
                                     const std::function<void (int)>& selectEngine)
{
    if (applied)
        return;

    const int index = chooseEngine (offeredEngines, nativeRequested());
    if (index >= 0)
        selectEngine (index);

    // Marked applied even when no engine was selected, so the decision is never repeated.
    applied = true;
}
} // namespace drovel3::ui
