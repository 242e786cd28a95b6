#include "presets/PresetFormat.h"
#include "presets/fuzz/ReaderProperties.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
using namespace tesmar::presets;

std::string readAll (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

// The fuzzer's seed corpus doubles as committed fixtures: valid files must load
// forever, damaged ones must be refused, and every prefix of each must keep the
// reader's guarantees.
TEST (PresetCorpus, SeedsKeepTheReaderProperties)
{
    int files = 0;

    for (const auto& entry : std::filesystem::directory_iterator (TESMAR_PRESET_CORPUS_DIR))
    {
        const auto text = readAll (entry.path());
        const auto stem = entry.path().stem().string();
        ++files;

        EXPECT_EQ (fuzz::checkReaderProperties (text), nullptr) << stem;

        for (std::size_t length = 0; length < text.size(); ++length)
            ASSERT_EQ (fuzz::checkReaderProperties (text.substr (0, length)), nullptr) << stem << " cut at " << length;

        std::size_t pos = 0;
        std::string product, name;
        const auto header = readPresetHeader (text, pos, product, name);
        Preset preset;
        const auto expectValid = stem.rfind ("valid-", 0) == 0;
        EXPECT_EQ (readPreset (text, header.succeeded() ? product : std::string ("Wndl"), preset).succeeded(), expectValid)
            << stem;
    }

    EXPECT_GE (files, 20);
}
} // namespace
