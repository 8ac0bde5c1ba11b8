#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "app/cli.h"

namespace {

using citybus::ParseCommandLine;

TEST(CommandLine, GoodLines) {
    auto r = ParseCommandLine({"--headless", "--scene", "Day_Scene", "--fixed-dt", "0.02", "--max-game-seconds", "5",
                               "--data-dir", "/tmp/x", "--seed", "7", "--autoplay", "--levels", "3", "--report", "-"});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(r.options.scene, "Day_Scene");
    EXPECT_FLOAT_EQ(*r.options.fixedDt, 0.02f);
    EXPECT_DOUBLE_EQ(*r.options.maxGameSeconds, 5.0);
    EXPECT_EQ(*r.options.dataDir, "/tmp/x");
    EXPECT_EQ(*r.options.seed, 7u);
    EXPECT_EQ(*r.options.levels, 3);
    EXPECT_EQ(*r.options.report, "-");
    EXPECT_EQ(ParseCommandLine({}).options.scene, "Giris");
}

TEST(CommandLine, BadLinesSayWhatWasWrong) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--speed"}, "unknown option '--speed'"},
        {{"--scene"}, "--scene needs a value"},
        {{"--scene", "../etc/passwd"}, "not a path"},
        {{"--fixed-dt", "fast"}, "positive number of seconds, got 'fast'"},
        {{"--fixed-dt", "-1"}, "positive number"},
        {{"--fixed-dt", "2"}, "at most 1 second"},
        {{"--max-game-seconds", "nan"}, "positive number"},
        {{"--levels", "0", "--autoplay"}, "positive whole number"},
        {{"--levels", "3"}, "--levels is used with --autoplay"},
        {{"--screenshot", "a.png"}, "--screenshot needs --frames N"},
        {{"--seed", "1.5"}, "whole number"},
    };
    for (const Case& c : cases) {
        auto r = ParseCommandLine(c.args);
        EXPECT_NE(r.error.find(c.message), std::string::npos) << "got '" << r.error << "'";
    }
}

int RunBinary(const std::string& args) {
    std::string cmd = std::string(CITYBUS_BINARY_DIR) + "/src/app/citybus " + args + " >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Binary, RunsASceneHeadlessAndExitsWithTheRightCodes) {
    auto dir = std::filesystem::temp_directory_path() / ("citybus-cli-" + std::to_string(::getpid()));
    EXPECT_EQ(RunBinary("--headless --scene test_smoke --max-game-seconds 5 --data-dir " + dir.string()), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "prefs.json"));
    EXPECT_EQ(RunBinary("--headless --scene no_such_scene --data-dir " + dir.string()), 2);
    EXPECT_EQ(RunBinary("--bogus"), 2);
    EXPECT_EQ(RunBinary("--version"), 0);
    std::filesystem::remove_all(dir);
}

}  // namespace
