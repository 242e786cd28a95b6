#include "processor/WendrelAudioProcessor.h"

#include "processor/ParameterIds.h"

namespace wendrel
{
tesmar::presets::Adapter WendrelAudioProcessor::makeUserPresetAdapter()
{
    tesmar::presets::Adapter adapter;
    adapter.processor = this;
    adapter.productCode = "Wndl";
    adapter.productName = "Wendrel De-Esser";
    // Bypass, listen and output trim are monitoring choices of the moment, not part of a sound.
    adapter.excludedParameterIds = { params::ids::bypass, params::ids::listen, params::ids::output };
    return adapter;
}
} // namespace wendrel
