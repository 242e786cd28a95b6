#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace juce
{
class AudioProcessor;
}

namespace tesmar::presets
{
struct Preset;

// What a processor lends the preset layer: the processor itself, the product's
// identity, the parameters presets leave alone, optional hooks and folders.
// Built on the message thread and never changed afterwards.
struct Adapter
{
    Adapter() = default;

    // Every field moves; the source is left empty.
    Adapter (Adapter&& other) noexcept
        : processor (std::exchange (other.processor, nullptr)),
          productCode (std::exchange (other.productCode, {})),
          productName (std::exchange (other.productName, {})),
          excludedParameterIds (std::exchange (other.excludedParameterIds, {})),
          beforeApply (std::exchange (other.beforeApply, {})),
          afterApply (std::exchange (other.afterApply, {})),
          skipParameter (std::exchange (other.skipParameter, {})),
          captureExtras (std::exchange (other.captureExtras, {})),
          applyExtras (std::exchange (other.applyExtras, {})),
          presetFolders (std::exchange (other.presetFolders, {}))
    {
    }

    Adapter& operator= (Adapter&& other) noexcept
    {
        if (this != &other)
        {
            Adapter moved (std::move (other));
            swapWith (moved);
        }

        return *this;
    }

    Adapter (const Adapter&) = delete;
    Adapter& operator= (const Adapter&) = delete;

    juce::AudioProcessor* processor = nullptr;           // not owned; outlives the adapter
    std::string productCode;                             // written into and required from preset files
    std::string productName;                             // the product's preset sub-folder
    std::vector<std::string> excludedParameterIds;       // never saved, never set
    std::function<void()> beforeApply;                   // once before a preset's parameters are set
    std::function<void()> afterApply;                    // once after a preset was applied completely
    std::function<bool (const std::string&)> skipParameter;
    std::function<void (Preset&)> captureExtras;         // may append extras at the end of a capture
    std::function<void (const Preset&)> applyExtras;     // after the parameters were set
    std::vector<std::string> presetFolders;              // replaces the default folders when not empty

private:
    void swapWith (Adapter& other) noexcept
    {
        std::swap (processor, other.processor);
        std::swap (productCode, other.productCode);
        std::swap (productName, other.productName);
        std::swap (excludedParameterIds, other.excludedParameterIds);
        std::swap (beforeApply, other.beforeApply);
        std::swap (afterApply, other.afterApply);
        std::swap (skipParameter, other.skipParameter);
        std::swap (captureExtras, other.captureExtras);
        std::swap (applyExtras, other.applyExtras);
        std::swap (presetFolders, other.presetFolders);
    }
};
} // namespace tesmar::presets
