#include "presets/UserPresetMenu.h"

#include "presets/FileUtilities.h"
#include "presets/ParameterSnap.h"
#include "presets/PresetMessages.h"
#include "presets/PresetNames.h"

#include <algorithm>
#include <cmath>

namespace tesmar::presets
{
UserPresetMenu::UserPresetMenu (Adapter adapterToUse)
    : adapter (std::move (adapterToUse))
{
}

PresetStore UserPresetMenu::makeStore() const
{
    return { adapter.productCode,
             adapter.presetFolders.empty() ? files::defaultPresetFolders (adapter.productName) : adapter.presetFolders };
}

std::vector<juce::AudioProcessorParameterWithID*> UserPresetMenu::collectParameters() const
{
    std::vector<juce::AudioProcessorParameterWithID*> collected;

    if (adapter.processor == nullptr)
        return collected;

    const auto* bypass = adapter.processor->getBypassParameter();
    const auto& excluded = adapter.excludedParameterIds;

    for (auto* parameter : adapter.processor->getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);

        if (withId == nullptr || parameter == bypass)
            continue;

        const auto id = withId->paramID.toStdString();

        if (std::find (excluded.begin(), excluded.end(), id) != excluded.end() || ! isValidParamId (id))
            continue;

        collected.push_back (withId);
    }

    return collected;
}

Preset UserPresetMenu::captureCurrent (const std::string& name) const
{
    Preset preset;
    preset.product = adapter.productCode;
    preset.name = name;

    for (const auto* parameter : collectParameters())
        preset.params.push_back ({ parameter->paramID.toStdString(), parameter->getValue() });

    if (adapter.captureExtras)
        adapter.captureExtras (preset);

    return preset;
}

PresetResult UserPresetMenu::applyPreset (const Preset& preset)
{
    if (preset.product != adapter.productCode)
        return { PresetResult::differentPlugin, messages::differentPlugin };

    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr || ! messageManager->isThisTheMessageThread())
        return { PresetResult::notOnMessageThread, messages::notOnMessageThread };

    if (adapter.beforeApply)
        adapter.beforeApply();

    for (auto* parameter : collectParameters())
    {
        const auto id = parameter->paramID.toStdString();

        if (adapter.skipParameter && adapter.skipParameter (id))
            continue;

        auto target = parameter->getDefaultValue();
        const auto stored = std::find_if (preset.params.begin(), preset.params.end(),
                                          [&id] (const PresetParam& p) { return p.id == id; });

        // A NaN can only come from code that skipped the file format; it must not
        // reach the parameter, so it counts as missing.
        if (stored != preset.params.end() && ! std::isnan (stored->value))
            target = stored->value;

        // A plain host notification, not a gesture: loading is one action, not an edit.
        parameter->setValueNotifyingHost (nudgeToRoundTrip (*parameter, std::clamp (target, 0.0f, 1.0f)));
    }

    if (adapter.applyExtras)
        adapter.applyExtras (preset);

    if (adapter.afterApply)
        adapter.afterApply();

    return {};
}
} // namespace tesmar::presets
