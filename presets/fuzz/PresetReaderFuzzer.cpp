// libFuzzer target for the preset file reader and its header reader.
#include "presets/fuzz/ReaderProperties.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string_view text (reinterpret_cast<const char*> (data), size);

    if (const auto* failure = tesmar::presets::fuzz::checkReaderProperties (text))
    {
        std::fprintf (stderr, "preset reader property broken: %s\n", failure);
        std::abort();
    }

    return 0;
}
