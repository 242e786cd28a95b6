// Debian's own DAW, Ardour 7, headless: its Lua session tool (ardour7-lua) on the
// dummy backend bounces synthetic speech through three tracks with the built VST3
// inserted (a strict-I/O mono track, a flexible-I/O mono track and a stereo track),
// in Precise, then again after Ardour saved and reopened the session with Live
// and a new "Amount" set through Ardour. Everything runs in a temporary HOME.
#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include "PluginUnderTest.h"
#include "tests/engine/SyntheticSpeech.h"

#include <cmath>
#include <map>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int preciseLatency = 191;
constexpr int maxLivePhaseDelay = 12; // samples

// Ardour 7.3's bounce hands a plug-in input that the track leaves unconnected a
// stale copy of the first block it processed (in playback it is silent). A quiet
// lead-in, as a real take has, keeps that copy quiet.
constexpr int leadIn = 24000;

using Channels = std::vector<std::vector<float>>;

// What the Lua script reported, one line each: "<kind> <track> <details...>".
struct Findings
{
    std::vector<juce::StringArray> lines;

    void read (const juce::File& file)
    {
        juce::StringArray all;
        file.readLines (all);
        lines.clear();
        for (const auto& line : all)
            if (line.isNotEmpty())
                lines.push_back (juce::StringArray::fromTokens (line, " ", ""));
    }

    // The rest of the first line that starts with these words, or empty.
    juce::String after (const juce::StringArray& words) const
    {
        for (const auto& line : lines)
        {
            if (line.size() <= words.size())
                continue;
            bool match = true;
            for (int i = 0; i < words.size() && match; ++i)
                match = line[i] == words[i];
            if (match)
                return juce::StringArray (line.begin() + words.size(), line.size() - words.size()).joinIntoString (" ");
        }
        return {};
    }

    bool contains (const juce::StringArray& words) const
    {
        for (const auto& line : lines)
            if (line == words)
                return true;
        return false;
    }
};

// Runs one program to completion, bounded by coreutils' timeout (which also ends
// any children it left), with the given environment added.
struct RunResult
{
    int exitCode = -1;
    juce::String output;
};

RunResult run (const juce::StringArray& environment, const juce::StringArray& command, int seconds)
{
    juce::StringArray args { "timeout", "-k", "10", juce::String (seconds), "env" };
    args.addArray (environment);
    args.addArray (command);

    juce::ChildProcess child;
    RunResult result;
    if (! child.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        result.output = "could not start: " + args.joinIntoString (" ");
        return result;
    }
    result.output = child.readAllProcessOutput();
    child.waitForProcessToFinish (20000);
    result.exitCode = static_cast<int> (child.getExitCode());
    return result;
}

Channels readWav (const juce::StringArray& paths)
{
    juce::WavAudioFormat wav;
    Channels channels;
    for (const auto& path : paths)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (juce::File (path).createInputStream().release(), true));
        if (reader == nullptr || reader->numChannels != 1)
            return {};
        juce::AudioBuffer<float> buffer (1, static_cast<int> (reader->lengthInSamples));
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false);
        channels.emplace_back (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    }
    return channels;
}

bool writeWav (const juce::File& file, const std::vector<float>& samples)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, 1, 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    const float* data = samples.data();
    return writer->writeFromFloatArrays (&data, 1, static_cast<int> (samples.size()));
}

double energy (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return sum;
}

double energyOver (const std::vector<float>& x, const std::vector<wendrel::test::TimeSpan>& spans)
{
    double sum = 0.0;
    for (const auto& s : spans)
        sum += energy (x, static_cast<size_t> (leadIn + s.start * sampleRate), static_cast<size_t> (leadIn + s.end * sampleRate));
    return sum;
}

double dB (double ratio) { return 10.0 * std::log10 (std::max (ratio, 1.0e-30)); }

// The lag (samples) at which wet best matches dry over the given spans, searched
// over +-maxLag. The vowels are the parts that neither mode changes.
int bestLag (const std::vector<float>& dry, const std::vector<float>& wet,
             const std::vector<wendrel::test::TimeSpan>& spans, int maxLag)
{
    int best = 0;
    double bestScore = -1.0e300;
    const auto n = static_cast<int> (std::min (dry.size(), wet.size()));
    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        double score = 0.0;
        for (const auto& s : spans)
            for (int i = std::max (leadIn + static_cast<int> (s.start * sampleRate), -lag);
                 i < std::min ({ leadIn + static_cast<int> (s.end * sampleRate), n, n - lag }); ++i)
                score += static_cast<double> (dry[static_cast<size_t> (i)]) * wet[static_cast<size_t> (i + lag)];
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

class ArdourSession : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("wendrel-ardour-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()), "", false);
        const auto dir = root;
        dir.createDirectory();
        ASSERT_TRUE (dir.isDirectory());
        log << "work folder " << dir.getFullPathName() << "\n";
        results = dir.getChildFile ("results.txt");

        const auto input = makeInput();
        length = static_cast<int> (input.size());

        const auto home = dir.getChildFile ("home");
        environment = { "HOME=" + home.getFullPathName(),
                        "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                        "XDG_CACHE_HOME=" + home.getChildFile (".cache").getFullPathName(),
                        "XDG_DATA_HOME=" + home.getChildFile (".local/share").getFullPathName(),
                        "WENDREL_SESSION_DIR=" + dir.getChildFile ("session").getFullPathName(),
                        "WENDREL_RESULTS=" + results.getFullPathName(),
                        "WENDREL_LENGTH=" + juce::String (length) };

        ASSERT_TRUE (juce::File (WENDREL_ARDOUR_LUA).existsAsFile())
            << WENDREL_ARDOUR_LUA << " is missing: scripts/setup.sh installs Debian's ardour";

        // Ardour finds VST3 bundles in ~/.vst3. Its index entry counts as stale when the
        // module is newer than the entry, to the second, so the copy is dated back.
        const auto bundle = home.getChildFile (".vst3").getChildFile (juce::File (WENDREL_VST3_BUNDLE).getFileName());
        bundle.getParentDirectory().createDirectory();
        ASSERT_TRUE (juce::File (WENDREL_VST3_BUNDLE).copyDirectoryTo (bundle));
        const auto past = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
        for (const auto& entry : juce::RangedDirectoryIterator (bundle, true, "*", juce::File::findFilesAndDirectories))
            entry.getFile().setLastModificationTime (past);

        const auto scan = run (environment, { "LD_LIBRARY_PATH=" WENDREL_ARDOUR_LIBRARY_DIR, WENDREL_ARDOUR_VST3_SCANNER,
                                              "-f", bundle.getFullPathName() }, 120);
        log << "== scanner (exit " << scan.exitCode << ")\n" << scan.output;
        ASSERT_EQ (scan.exitCode, 0) << log;

        runPhase ("create");
        if (::testing::Test::HasFatalFailure())
            return;

        // Lua cannot import audio here, so the silent regions Ardour made get the speech.
        for (const auto& line : findings.lines)
            if (line[0] == "source")
                ASSERT_TRUE (writeWav (juce::File (juce::StringArray (line.begin() + 3, line.size() - 3).joinIntoString (" ")),
                                       input)) << line.joinIntoString (" ");

        runPhase ("process");
        if (::testing::Test::HasFatalFailure())
            return;
        runPhase ("reopen");
    }

    static void TearDownTestSuite()
    {
        if (root == juce::File())
            return;
        if (keepFiles)
            std::cout << "kept " << root.getFullPathName() << " for inspection\n";
        else
            root.deleteRecursively();
        root = juce::File();
    }

    void TearDown() override
    {
        if (HasFailure())
            keepFiles = true;
    }

    // A quiet lead-in (the speech's own floor), the speech, then a short tail.
    static std::vector<float> makeInput()
    {
        const auto& speech = wendrel::test::makeSyntheticSpeech (sampleRate, speechSeed);
        std::vector<float> input (static_cast<size_t> (leadIn), 0.0f);
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = speech.samples[i % 4800];
        input.insert (input.end(), speech.samples.begin(), speech.samples.end());
        input.resize (input.size() + 9600, 0.0f);
        return input;
    }

    // A phase counts once the script reported it done: Ardour may crash while it
    // tears down, after everything it was asked has been written.
    static void runPhase (const juce::String& phase)
    {
        auto env = environment;
        env.add ("WENDREL_PHASE=" + phase);
        const auto result = run (env, { WENDREL_ARDOUR_LUA, WENDREL_ARDOUR_SCRIPT }, 240);
        log << "== " << phase << " (exit " << result.exitCode << ")\n" << result.output;

        findings.read (results);
        if (! findings.contains ({ "ok", phase }))
        {
            keepFiles = true;
            FAIL() << "ardour7-lua did not finish " << phase << "\n" << log;
        }
        if (result.exitCode != 0)
            std::cout << "ardour7-lua exited with " << result.exitCode << " after finishing " << phase << "\n";
    }

    static Channels bounced (const juce::String& track, const juce::String& label)
    {
        juce::StringArray paths;
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto path = findings.after ({ "bounce", track, label, juce::String (channel) });
            if (path.isNotEmpty())
                paths.add (path);
        }
        return readWav (paths);
    }

    static constexpr uint32_t speechSeed = 11;
    static inline juce::File root;
    static inline juce::File results;
    static inline juce::StringArray environment;
    static inline int length = 0;
    static inline Findings findings;
    static inline juce::String log;
    static inline bool keepFiles = false;
};

struct TrackCase
{
    const char* track;
    const char* streams; // the plug-in's inputs and outputs as Ardour wires them
    int wetChannels;     // channels in a bounce through the plug-in
};

const TrackCase trackCases[] = {
    { "monoStrict", "1 1", 1 },
    { "monoFlexible", "1 2", 2 },
    { "stereo", "2 2", 2 },
};

TEST_F (ArdourSession, EveryTrackDeEssesSpeechAlignedWithItsDryBounceInBothModes)
{
    const auto& speech = wendrel::test::makeSyntheticSpeech (sampleRate, speechSeed);
    std::map<juce::String, double> essChange; // "<track> <mode>" -> dB, first channel

    for (const auto& c : trackCases)
    {
        const auto dry = bounced (c.track, "dry");
        ASSERT_FALSE (dry.empty()) << c.track << "\n" << log;
        ASSERT_GE (dry[0].size(), static_cast<size_t> (length)) << c.track;

        for (const auto* mode : { "precise", "live" })
        {
            SCOPED_TRACE (juce::String (c.track) + " " + mode);
            const auto wet = bounced (c.track, mode);
            ASSERT_EQ (static_cast<int> (wet.size()), c.wetChannels) << log;

            for (size_t ch = 0; ch < wet.size(); ++ch)
            {
                SCOPED_TRACE ("channel " + std::to_string (ch));
                const auto& in = dry[std::min (ch, dry.size() - 1)];
                const auto& out = wet[ch];
                ASSERT_GE (out.size(), static_cast<size_t> (length));

                for (const auto x : out)
                    ASSERT_TRUE (std::isfinite (x));

                EXPECT_GT (dB (energy (out, 0, out.size()) / energy (in, 0, in.size())), -3.0) << "silent or nearly";
                // Precise is a pure delay that Ardour compensates; Live's zero-latency band
                // split keeps a fraction of a millisecond of phase delay of its own.
                const auto lag = bestLag (in, out, speech.vowels, 2 * preciseLatency);
                if (juce::String (mode) == "precise")
                    EXPECT_EQ (lag, 0) << "not aligned with the dry bounce";
                else
                    EXPECT_LE (std::abs (lag), maxLivePhaseDelay) << "not aligned with the dry bounce";

                // The vowels pass untouched, the esses come down.
                const auto vowels = dB (energyOver (out, speech.vowels) / energyOver (in, speech.vowels));
                const auto esses = dB (energyOver (out, speech.esses) / energyOver (in, speech.esses));
                EXPECT_NEAR (vowels, 0.0, 0.1);
                EXPECT_LT (esses, -1.0);
                if (ch == 0)
                    essChange[juce::String (c.track) + " " + mode] = esses;
                std::cout << c.track << " " << mode << " channel " << ch << ": vowels " << vowels << " dB, esses "
                          << esses << " dB\n";
            }
        }
    }

    // A mono voice comes out of every kind of track de-essed alike.
    for (const auto* mode : { " precise", " live" })
        for (const auto* track : { "monoStrict", "monoFlexible" })
            EXPECT_NEAR (essChange[track + juce::String (mode)], essChange["stereo" + juce::String (mode)], 0.2)
                << track << mode;
}

TEST_F (ArdourSession, PlugInSitsOnEachTrackAsArdourWiresIt)
{
    EXPECT_EQ (findings.after ({ "strict", "monoStrict" }), "true");
    EXPECT_EQ (findings.after ({ "strict", "monoFlexible" }), "false");
    for (const auto& c : trackCases)
        EXPECT_EQ (findings.after ({ "streams", c.track }), c.streams) << c.track;
}

TEST_F (ArdourSession, ArdourCompensatesPreciseAndNothingInLive)
{
    for (const auto& c : trackCases)
    {
        SCOPED_TRACE (c.track);
        EXPECT_EQ (findings.after ({ "latency", c.track, "precise" }), juce::String (preciseLatency)) << log;
        EXPECT_EQ (findings.after ({ "latency", c.track, "live" }), "0");
    }
}

TEST_F (ArdourSession, ParametersSetThroughArdourComeBackAfterReopening)
{
    for (const auto& c : trackCases)
    {
        SCOPED_TRACE (c.track);
        const auto amount = findings.after ({ "param", c.track, "Amount" });
        ASSERT_TRUE (amount.isNotEmpty()) << log;
        EXPECT_NEAR (amount.getDoubleValue(), 0.8, 1.0e-4);
        EXPECT_EQ (findings.after ({ "param", c.track, "LatencyMode" }), "1.000000");
    }
}
} // namespace
