/*
 * Generates thousands of random presets from a fixed seed. Each preset the writer accepts must
 * read back equal, write back to the same bytes, have a header readable from its first 4096 bytes
 * and pass the reader property checks. A preset the writer refuses must leave no text and give a
 * message. The test also demands that most generated presets are accepted.
 */
#include "presets/PresetFormat.h"
#include "presets/PresetNames.h"
#include "presets/fuzz/ReaderProperties.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>

namespace
{
using namespace tesmar::presets;

// Produces presets mostly within the format's limits: ids of printable ASCII, keys from the
// extra-key characters, values of any bit pattern, and names that sometimes break the name rules.
class PresetGenerator
{
public:
    explicit PresetGenerator (std::uint64_t seed) : rng (seed) {}

    Preset next()
    {
        Preset p;
        p.product = productCode();
        p.name = name();

        std::set<std::string> ids;
        // Ids drawn twice are dropped via the set, so each preset holds 0 to 40 unique ids.
        for (auto n = pick (0, 40); n > 0; --n)
        {
            // One draw in ten allows ids up to 128 characters, the id limit; otherwise ids stay at
            // most 12 characters.
            auto id = printable (pick (1, pick (0, 9) == 0 ? 128 : 12));
            if (ids.insert (id).second)
                p.params.push_back ({ id, valueBits() });
        }

        std::set<std::string> keys;
        for (auto n = pick (0, 16); n > 0; --n)
        {
            // Keys are 1 to 64 allowed characters and unique per preset; values are 0 to 300
            // arbitrary bytes.
            auto key = fromSet ("-._0123456789ABCXYZabcxyz", pick (1, 64));
            if (keys.insert (key).second)
                p.extras.push_back ({ key, anyBytes (pick (0, 300)) });
        }

        return p;
    }

private:
    int pick (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (rng); }

    std::string fromSet (const std::string& set, int length)
    {
        std::string s;
        for (int i = 0; i < length; ++i)
            s += set[static_cast<std::size_t> (pick (0, static_cast<int> (set.size()) - 1))];
        return s;
    }

    std::string productCode()
    {
        return fromSet ("-_0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", pick (1, 16));
    }

    std::string printable (int length)
    {
        std::string s;
        for (int i = 0; i < length; ++i)
            s += static_cast<char> (pick (0x21, 0x7E));
        return s;
    }

    std::string anyBytes (int length)
    {
        std::string s;
        for (int i = 0; i < length; ++i)
            s += static_cast<char> (pick (0, 255));
        return s;
    }

    // Mostly valid names: letters, spaces inside, multi-byte and astral code points;
    // now and then a refused code point, which the writer must turn away.
    std::string name()
    {
        static const char* const pieces[] = {
            "a", "Z", "7", " ", ".", "-", "_", "\"", "\\", "\xC3\xA9", "\xC2\xA0", "\xE2\x80\x8B",
            "\xE6\x97\xA5", "\xF0\x9F\x8E\xA4", "\xF0\x9D\x84\x9E", "/", ":", "?",
        };
        std::string s;
        for (auto n = pick (1, 66); n > 0; --n)
            s += pieces[pick (0, static_cast<int> (std::size (pieces)) - 1)];
        // One name in twenty gets a tab, which validation refuses; up to 66 pieces can also exceed
        // 64 code points.
        if (pick (0, 19) == 0)
            s += "\t";
        // Stripping ASCII spaces at both ends lets an accepted name read back unchanged. An
        // all-space name makes find_first_not_of return npos, so erase empties it and the writer
        // must refuse it.
        s.erase (0, s.find_first_not_of (' '));
        while (! s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }

    // A quarter of values are arbitrary 32-bit patterns, which can be NaN or infinity; the rest
    // are uniform in [0, 1). bit_cast keeps the exact bits.
    float valueBits()
    {
        const auto bits = pick (0, 3) == 0 ? static_cast<std::uint32_t> (rng())
                                           : std::bit_cast<std::uint32_t> (std::uniform_real_distribution<float> (0.0f, 1.0f) (rng));
        return std::bit_cast<float> (bits);
    }

    std::mt19937_64 rng;
};

TEST (PresetRoundTrip, AnyPresetTheWriterAcceptsReadsBackEqualAndRewritesIdentically)
{
    // The fixed seed gives the same presets on every run, so a failing index i can be reproduced.
    PresetGenerator generator (20261212);
    int accepted = 0;
    constexpr int count = 3000;

    for (int i = 0; i < count; ++i)
    {
        const auto preset = generator.next();
        std::string text;
        const auto written = writePreset (preset, text);

        if (! written.succeeded())
        {
            EXPECT_TRUE (text.empty());
            EXPECT_FALSE (written.message.empty());
            continue;
        }

        ++accepted;
        Preset read;
        const auto result = readPreset (text, preset.product, read);
        ASSERT_TRUE (result.succeeded()) << i << ": " << result.message;
        ASSERT_TRUE (fuzz::samePreset (preset, read)) << i;

        std::string again;
        ASSERT_TRUE (writePreset (read, again).succeeded());
        // Rewriting must give identical bytes, so the writer's output depends only on the preset's
        // content.
        ASSERT_EQ (again, text) << i;

        std::size_t pos = 0;
        std::string product, name;
        // The header must be found within 4096 bytes, the same amount readFileHead returns in the
        // store tests.
        ASSERT_TRUE (readPresetHeader (text.substr (0, 4096), pos, product, name).succeeded()) << i;
        EXPECT_EQ (product, preset.product);
        EXPECT_EQ (name, preset.name);

        // A null result means every reader property held.
        ASSERT_EQ (fuzz::checkReaderProperties (text), nullptr) << i;
    }

    // The generator must mostly produce valid presets, or this test proves little.
    EXPECT_GT (accepted, count / 2);
}
} // namespace
