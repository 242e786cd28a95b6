/*
 * Checks the plain records shared by the preset code: default values, how results and presets
 * behave when moved, the fixed numeric result codes and the wording of one built message.
 */
#include "presets/PresetMessages.h"
#include "presets/PresetRecords.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace
{
using namespace tesmar::presets;

TEST (PresetRecords, DefaultsAreEmptyAndResultIsSuccess)
{
    const PresetResult result;
    EXPECT_EQ (result.code, 0);
    EXPECT_TRUE (result.message.empty());
    EXPECT_TRUE (result.succeeded());

    const Preset preset;
    EXPECT_TRUE (preset.product.empty());
    EXPECT_TRUE (preset.name.empty());
    EXPECT_TRUE (preset.params.empty());
    EXPECT_TRUE (preset.extras.empty());

    const Entry entry;
    EXPECT_TRUE (entry.name.empty());
    EXPECT_TRUE (entry.file.empty());

    // Nothrow moves let std::vector move rather than copy Presets when it grows. The result's code
    // must stay a 32-bit signed integer, and the type must carry no virtual functions.
    static_assert (std::is_nothrow_move_constructible_v<Preset>);
    static_assert (! std::is_polymorphic_v<PresetResult>);
    static_assert (std::is_same_v<decltype (PresetResult::code), std::int32_t>);
}

TEST (PresetRecords, ResultCarriesCodeAndMessageAndMovesOut)
{
    PresetResult source (PresetResult::damaged, "The preset file is damaged.");
    EXPECT_EQ (source.code, 8);
    EXPECT_EQ (source.message, "The preset file is damaged.");
    EXPECT_FALSE (source.succeeded());

    // The moved-from result must be left with an empty message, not merely a valid one.
    const PresetResult moved (std::move (source));
    EXPECT_EQ (moved.code, 8);
    EXPECT_EQ (moved.message, "The preset file is damaged.");
    EXPECT_TRUE (source.message.empty()); // NOLINT(bugprone-use-after-move)
}

TEST (PresetRecords, MovedFromPresetIsEmpty)
{
    // Aggregate order is product, name, params as id and value pairs, then extras as key and text
    // pairs.
    Preset source { "Wndl", "Soft", { { "amount", 0.5f } }, { { "note", "text" } } };
    const Preset moved (std::move (source));
    EXPECT_EQ (moved.params.size(), 1u);
    EXPECT_TRUE (source.product.empty() && source.name.empty()); // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE (source.params.empty() && source.extras.empty());
}

// Codes are compared against literal integers here and in other tests (the store tests expect 6 to
// 10), so renumbering breaks them.
TEST (PresetRecords, CodesHaveTheirFixedValues)
{
    const std::pair<std::int32_t, int> codes[] = {
        { PresetResult::ok, 0 }, { PresetResult::invalidName, 1 }, { PresetResult::noFolder, 2 },
        { PresetResult::writeFailed, 3 }, { PresetResult::readFailed, 4 }, { PresetResult::fileMissing, 5 },
        { PresetResult::notInPresetFolders, 6 }, { PresetResult::tooLarge, 7 }, { PresetResult::damaged, 8 },
        { PresetResult::differentPlugin, 9 }, { PresetResult::newerVersion, 10 },
        { PresetResult::alreadyExists, 11 }, { PresetResult::notOnMessageThread, 13 },
    };
    for (const auto& [code, expected] : codes)
        EXPECT_EQ (code, expected);
}

// The name sits between double quotes exactly as given; inner quotes and backslashes are not
// escaped.
TEST (PresetRecords, AlreadyExistsQuotesTheNameWithoutEscaping)
{
    EXPECT_EQ (messages::alreadyExists ("Lead \"Vox\" \\ 2"),
               "A preset called \"Lead \"Vox\" \\ 2\" already exists.");
}
} // namespace
