#pragma once

#include "presets/PresetAdapter.h"
#include "presets/PresetRecords.h"
#include "presets/PresetStore.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

namespace tesmar::presets
{
// The editor's user-preset controller. It reaches the processor only through
// the adapter it owns. Message thread only.
class UserPresetMenu
{
public:
    explicit UserPresetMenu (Adapter adapterToUse);

    // A fresh store over the adapter's folders, or the product's default folders.
    PresetStore makeStore() const;

    // The parameters presets cover, in the processor's order.
    std::vector<juce::AudioProcessorParameterWithID*> collectParameters() const;

    // The current values of the covered parameters under this name (used unchanged).
    Preset captureCurrent (const std::string& name) const;

    // Sets every covered parameter from the preset, or to its default when the
    // preset does not mention it. Refuses another product's preset and any call
    // off the message thread without changing anything.
    PresetResult applyPreset (const Preset& preset);

private:
    Adapter adapter;

    JUCE_DECLARE_NON_COPYABLE (UserPresetMenu)
};
} // namespace tesmar::presets
