/*
 * Exercises the static Application functions and the seeded Random generator. The URL tests call
 * OpenURL and judge it by its return value, by what reached the installed opener and by the
 * captured log. The launcher tests install no opener and steer the real launch through PATH
 * instead. Application settings are shared by the whole process, so the fixture resets them after
 * each test. Random also has a single shared state, and each Random test seeds it before drawing.
 */
#include "platform/core/application.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "build_paths.h"

namespace engine {
namespace {

// Every test leaves the statics as it found them.
class ApplicationTest : public testing::Test {
protected:
    // gtest runs this even when an ASSERT ends the test early. Clearing the opener matters because
    // a test may install a lambda that refers to its own locals, which would dangle if a later
    // test called it.
    void TearDown() override {
        Application::SetUrlOpener({});
        Application::SetHeadless(false);
        Application::ResetQuit();
    }
};

TEST_F(ApplicationTest, OpenUrlAcceptsOnlyHttpsWithAHost) {
    struct Case {
        const char* url;
        bool accepted;
    } cases[] = {
        {"https://example.org", true},
        {"https://example.org/path?q=1#frag", true},
        {"HTTPS://Example.org/", true},
        {"https://user@example.org:8443/x", true},
        {"https://[2001:db8::1]/", true},
        {"https://host/a;b$(touch%20x)`id`", true},  // harmless without a shell
        {"http://example.org", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https:///x", false},
        {"https://:443/x", false},
        {"https://user@/x", false},
        {"https://[]/", false},
        {"https:example.org", false},
        {" https://example.org", false},
        {"https://exa mple.org", false},
        {"https://example.org/a b", false},
        {"https://host\n", false},
        {"https://host\r\nX-Injected: 1", false},
        {"https://host/\x7f", false},
        {"https://h\xc3\xa9st/", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::vector<std::string> opened;
        Application::SetUrlOpener([&](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        // Capture and opened list are rebuilt for each row, so the counts below belong to this URL
        // alone.
        LogCapture log;
        EXPECT_EQ(Application::OpenURL(c.url), c.accepted);
        if (c.accepted) {
            // Must be an ASSERT: with an empty list, opened[0] on the next line would read out of
            // bounds.
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], c.url);
            EXPECT_EQ(log.Count(LogLevel::Error), 0);
        } else {
            // A refusal has to happen before the opener is called, not merely be reported
            // afterwards.
            EXPECT_TRUE(opened.empty());
            EXPECT_TRUE(log.Contains(LogLevel::Error, "OpenURL"));
        }
    }
}

TEST_F(ApplicationTest, RefusalLogEscapesControlCharacters) {
    LogCapture log;
    EXPECT_FALSE(Application::OpenURL("https://host\n[error] forged"));
    ASSERT_EQ(log.entries().size(), 1u);
    // A raw newline would let the tail of the URL show up as a log line of its own, here one that
    // looks like a genuine error.
    EXPECT_EQ(log.entries()[0].message.find('\n'), std::string::npos);
}

TEST_F(ApplicationTest, OpenerResultIsReturned) {
    // The URL itself is valid, so the false can only come from the opener.
    Application::SetUrlOpener([](const std::string&) { return false; });
    EXPECT_FALSE(Application::OpenURL("https://example.org"));
}

TEST_F(ApplicationTest, HeadlessRunsDoNotLaunchABrowser) {
    // No opener is installed here, so without this flag the accepted URL would go to the real
    // launcher.
    Application::SetHeadless(true);
    LogCapture log;
    EXPECT_TRUE(Application::OpenURL("https://example.org/rate"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "https://example.org/rate"));
}

// The real launcher, with a stand-in xdg-open first on PATH that records its arguments.
#ifndef __EMSCRIPTEN__  // starts a launcher process; the browser opens links itself
TEST_F(ApplicationTest, LauncherPassesTheUrlAsOneArgumentWithoutAShell) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's directory; the
    // remove_all below clears leftovers from an earlier process with the same id.
    fs::path dir = fs::temp_directory_path() / ("citybus-openurl-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path record = dir / "argv.txt";
    fs::path script = dir / "xdg-open";
    {
        std::ofstream out(script);
        // The script writes the argument count and then each argument, each followed by '|',
        // because printf repeats its format. It writes to "tmp" and renames, so the polling loop
        // can't see a half-written record.
        out << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << (dir / "tmp").string() << "'\nmv '"
            << (dir / "tmp").string() << "' '" << record.string() << "'\n";
    }
    fs::permissions(script, fs::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    std::string saved = oldPath ? oldPath : "";
    setenv("PATH", (dir.string() + ":" + saved).c_str(), 1);

    // Holds characters a shell would act on (; $ ( ) ` & |) but no space, so it still passes the
    // URL check.
    const std::string url = "https://host/a;b$(touch%20pwned)`id`&c=|d";
    bool launched = Application::OpenURL(url);
    // Restored before the ASSERT, which would otherwise leave the function with PATH still changed
    // for later tests.
    setenv("PATH", saved.c_str(), 1);
    ASSERT_TRUE(launched);

    // OpenURL does not wait for the child; poll for its output with a generous bound.
    for (int i = 0; i < 1000 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop gives up after 1000 waits of 10 ms, about 10 seconds.
    ASSERT_TRUE(fs::exists(record)) << "stand-in xdg-open never ran";
    std::stringstream contents;
    contents << std::ifstream(record).rdbuf();
    // The leading 1 is the argument count; a URL split into pieces would give a higher one.
    EXPECT_EQ(contents.str(), "1|" + url + "|");
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
    fs::remove_all(dir);
}
#endif

#ifndef __EMSCRIPTEN__  // starts a launcher process; the browser opens links itself
TEST_F(ApplicationTest, LauncherFailureIsReported) {
    const char* oldPath = std::getenv("PATH");
    std::string saved = oldPath ? oldPath : "";
    // No xdg-open can be found here, so the failed start must reach the caller even though OpenURL
    // doesn't wait for the child to finish.
    setenv("PATH", "/nonexistent-citybus-dir", 1);
    LogCapture log;
    bool launched = Application::OpenURL("https://example.org");
    setenv("PATH", saved.c_str(), 1);
    EXPECT_FALSE(launched);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "xdg-open"));
}
#endif

TEST_F(ApplicationTest, QuitFlag) {
    EXPECT_FALSE(Application::quitRequested());
    Application::Quit();
    // A second request changes nothing: the flag stays set until ResetQuit.
    Application::Quit();
    EXPECT_TRUE(Application::quitRequested());
    Application::ResetQuit();
    EXPECT_FALSE(Application::quitRequested());
}

TEST_F(ApplicationTest, BuildFacts) {
#if defined(__linux__) && !defined(__ANDROID__)
    EXPECT_EQ(Application::platform(), RuntimePlatform::LinuxPlayer);
#endif
    // The version comes from the project() line of the top-level CMakeLists.txt.
    std::ifstream cmake(std::string(CITYBUS_SOURCE_DIR) + "/CMakeLists.txt");
    std::stringstream text;
    text << cmake.rdbuf();
    const std::string s = text.str(), key = "project(citybus VERSION ";
    std::size_t at = s.find(key);
    ASSERT_NE(at, std::string::npos);
    at += key.size();
    // Takes the text from the end of the key to the next space or ')': "project(citybus VERSION
    // 1.2.3 LANGUAGES CXX)" would give "1.2.3".
    EXPECT_EQ(Application::version(), s.substr(at, s.find_first_of(" )", at) - at));
}

// ---- Random ---------------------------------------------------------------------------------

std::vector<float> Draws(std::uint32_t seed) {
    // Mixes the three kinds of draw, 150 values in all, so the comparison also covers how they
    // advance the one shared state.
    Random::InitState(seed);
    std::vector<float> out;
    for (int i = 0; i < 50; ++i) {
        out.push_back(static_cast<float>(Random::Range(0, 1000)));
        out.push_back(Random::Range(-5.0f, 5.0f));
        out.push_back(Random::value());
    }
    return out;
}

TEST(Random, SameSeedSameSequence) {
    EXPECT_EQ(Draws(42), Draws(42));
    EXPECT_NE(Draws(42), Draws(43));
    // Reseeding mid-run restarts the sequence.
    Random::InitState(7);
    int first = Random::Range(0, 1 << 30);
    // Moves the state on, so the match below can only come from reseeding.
    Random::Range(0, 10);
    Random::InitState(7);
    EXPECT_EQ(Random::Range(0, 1 << 30), first);
}

TEST(Random, IntRangeBoundsAndUniformity) {
    Random::InitState(1);
    int counts[6] = {};
    const int draws = 60000;
    for (int i = 0; i < draws; ++i) {
        int r = Random::Range(-2, 4);
        ASSERT_GE(r, -2);
        ASSERT_LT(r, 4);
        // The upper bound is exclusive, so -2..3 maps to buckets 0..5; the ASSERTs above keep the
        // index in range.
        ++counts[r + 2];
    }
    // Expects 10000 per bucket, give or take 1000.
    for (int c : counts) EXPECT_NEAR(c, draws / 6, draws / 60) << "bucket far from uniform";

    // Empty and inverted ranges give min; the widest range stays inside int.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, -3), 5);
    EXPECT_EQ(Random::Range(3, 4), 3);
    bool sawNegative = false, sawPositive = false;
    for (int i = 0; i < 64; ++i) {
        // The span, 2^32 - 1, doesn't fit in an int, so a plain max - min would overflow.
        int r = Random::Range(INT_MIN, INT_MAX);
        EXPECT_LT(r, INT_MAX);
        (r < 0 ? sawNegative : sawPositive) = true;
    }
    EXPECT_TRUE(sawNegative && sawPositive);
}

TEST(Random, FloatRangeIsInclusiveAndOrderFree) {
    Random::InitState(2);
    // Starts at the opposite ends so that the first draw replaces both.
    float lo = 1.0f, hi = 0.0f;
    for (int i = 0; i < 20000; ++i) {
        float v = Random::value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        float r = Random::Range(10.0f, -10.0f);
        ASSERT_GE(r, -10.0f);
        ASSERT_LE(r, 10.0f);
        // At this distance 1e8 - 0.1 rounds to 1e8 in float, yet the result must stay within both
        // bounds.
        float tight = Random::Range(0.1f, 1e8f);
        ASSERT_GE(tight, 0.1f);
        ASSERT_LE(tight, 1e8f);
    }
    // Of 20000 even draws about 20 fall below 0.001, so missing that end points to a skewed
    // generator.
    EXPECT_LT(lo, 0.001f);
    EXPECT_GT(hi, 0.999f);
    EXPECT_EQ(Random::Range(3.0f, 3.0f), 3.0f);
}

}  // namespace
}  // namespace engine
