/*
 * Tests how UpdateInfo reads a JSON update reply for one platform word, "win", "mac" or "linux".
 * The parameterised cases fix the rules. The version comes from "latest", or, when that is missing
 * or empty, from the platform's own version key and then "version". A whitespace-only "latest"
 * trims to empty and does not fall back. Page and download are trimmed, and download is looked up
 * by platform word inside a "download" object. A reply that is not a JSON object yields empty
 * fields. The two plain tests tie fromReply to the build's platform word.
 */
#include "updates/UpdateInfo.h"

#include <gtest/gtest.h>

namespace
{
using tesmar::updates::UpdateInfo;

TEST (UpdateInfo, PlatformWordIsTheBuildsOwn)
{
   #if JUCE_WINDOWS
    EXPECT_EQ (tesmar::updates::getPlatformWord(), "win");
   #elif JUCE_MAC
    EXPECT_EQ (tesmar::updates::getPlatformWord(), "mac");
   #else
    EXPECT_EQ (tesmar::updates::getPlatformWord(), "linux");
   #endif
}

struct ReplyCase
{
    const char* name;
    const char* platform;
    const char* body;
    const char* latest;
    const char* page;
    const char* download;
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo (const ReplyCase& c, std::ostream* os) { *os << c.name; }

class FromReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P (FromReply, ReadsVersionPageAndDownload)
{
    const auto& c = GetParam();
    // Product and current version pass straight through to the result, and checkedAt stays 0.
    const auto info = UpdateInfo::fromReplyForPlatform (juce::String::fromUTF8 (c.body), "WNDL", "1.0.0", c.platform);

    EXPECT_EQ (info.product, "WNDL");
    EXPECT_EQ (info.currentVersion, "1.0.0");
    EXPECT_EQ (info.latest, juce::String::fromUTF8 (c.latest));
    EXPECT_EQ (info.page, juce::String::fromUTF8 (c.page));
    EXPECT_EQ (info.download, juce::String::fromUTF8 (c.download));
    EXPECT_EQ (info.checkedAt, 0);
}

// The final lambda names each instance after its case, for example
// Replies/FromReply.ReadsVersionPageAndDownload/full.
INSTANTIATE_TEST_SUITE_P (Replies, FromReply, ::testing::Values (
    ReplyCase { "full", "win",
                R"({"latest":"1.2.0","page":"https://x.invalid/r","download":{"win":"https://x.invalid/w.exe","mac":"https://x.invalid/m.pkg"}})",
                "1.2.0", "https://x.invalid/r", "https://x.invalid/w.exe" },
    ReplyCase { "macEntry", "mac",
                R"({"latest":"1.2.0","download":{"win":"W","mac":"M"}})", "1.2.0", "", "M" },
    ReplyCase { "linuxEntry", "linux",
                R"({"latest":"1.2.0","download":{"win":"W","mac":"M","linux":" L "}})", "1.2.0", "", "L" },
    ReplyCase { "emptyLatestFallsToVersionTrimmed", "win",
                R"({"latest":"","version":"  2.0  "})", "2.0", "", "" },
    ReplyCase { "winVersionOnly", "win", R"({"winVersion":"1.5"})", "1.5", "", "" },
    ReplyCase { "macVersionForMac", "mac", R"({"winVersion":"1.5","macVersion":"1.6"})", "1.6", "", "" },
    ReplyCase { "winVersionIgnoredOnMac", "mac", R"({"winVersion":"1.5","version":"1.4"})", "1.4", "", "" },
    ReplyCase { "linuxVersionForLinux", "linux", R"({"winVersion":"1.5","linuxVersion":"1.7","version":"1.4"})", "1.7", "", "" },
    ReplyCase { "platformKeyBeforeVersion", "win", R"({"winVersion":"1.5","version":"1.4"})", "1.5", "", "" },
    ReplyCase { "blankLatestNoFallback", "win", R"({"latest":"   ","version":"2.0"})", "", "", "" },
    ReplyCase { "pageTrimmed", "win", R"({"latest":"3","page":"\t https://x.invalid/p \n"})", "3", "https://x.invalid/p", "" },
    ReplyCase { "downloadNotAnObject", "win", R"({"latest":"3","download":"https://x.invalid/d"})", "3", "", "" },
    ReplyCase { "downloadWithoutThePlatform", "linux", R"({"latest":"3","download":{"win":"W"}})", "3", "", "" },
    ReplyCase { "emptyObject", "win", "{}", "", "", "" },
    ReplyCase { "array", "win", R"([{"latest":"1.2.0"}])", "", "", "" },
    ReplyCase { "notJson", "win", "<html>1.2.0</html>", "", "", "" },
    ReplyCase { "empty", "win", "", "", "", "" },
    ReplyCase { "unicode", "win", "{\"latest\":\"2.0 \xce\xb2\"}", "2.0 \xce\xb2", "", "" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (UpdateInfo, FromReplyUsesTheBuildsPlatformWord)
{
    const auto body = juce::String (R"({"download":{"win":"W","mac":"M","linux":"L"},"winVersion":"1","macVersion":"2","linuxVersion":"3"})");
    // fromReply takes no platform argument, so the values it picks must match the word the build
    // reports, as PlatformWordIsTheBuildsOwn checks.
    const auto info = UpdateInfo::fromReply (body, "P", "1");
   #if JUCE_WINDOWS
    EXPECT_EQ (info.download, "W");
    EXPECT_EQ (info.latest, "1");
   #elif JUCE_MAC
    EXPECT_EQ (info.download, "M");
    EXPECT_EQ (info.latest, "2");
   #else
    EXPECT_EQ (info.download, "L");
    EXPECT_EQ (info.latest, "3");
   #endif
}
} // namespace
