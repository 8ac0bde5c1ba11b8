#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/cli.h"
#include "build_paths.h"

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
    auto timing = ParseCommandLine({"--frame-stats", "--frames", "600", "--quality", "2", "--render-scale", "0.75", "--default-render-scale", "0.5"});
    ASSERT_EQ(timing.error, "");
    EXPECT_FLOAT_EQ(*timing.options.defaultRenderScale, 0.5f);
    EXPECT_TRUE(timing.options.frameStats);
    EXPECT_EQ(*timing.options.frames, 600);
    EXPECT_EQ(*timing.options.quality, 2);
    EXPECT_FLOAT_EQ(*timing.options.renderScale, 0.75f);
    EXPECT_FALSE(timing.options.renderScaleAuto);
    // auto instead of a number; the last of repeated options wins, and the next argument is
    // never taken as the value's.
    auto automatic = ParseCommandLine({"--render-scale", "0.75", "--render-scale", "auto", "--default-render-scale", "auto", "--autoplay"});
    ASSERT_EQ(automatic.error, "");
    EXPECT_TRUE(automatic.options.renderScaleAuto);
    EXPECT_FALSE(automatic.options.renderScale);
    EXPECT_TRUE(automatic.options.defaultRenderScaleAuto);
    EXPECT_TRUE(automatic.options.autoplay);
    auto back = ParseCommandLine({"--render-scale", "auto", "--render-scale", "0.6"});
    EXPECT_FALSE(back.options.renderScaleAuto);
    EXPECT_FLOAT_EQ(*back.options.renderScale, 0.6f);
    // The page's default for a HiDPI phone: auto, starting from its lower scale.
    auto phone = ParseCommandLine({"--default-render-scale", "auto", "--default-render-scale", "0.7"});
    EXPECT_TRUE(phone.options.defaultRenderScaleAuto);
    EXPECT_FLOAT_EQ(*phone.options.defaultRenderScale, 0.7f);
    EXPECT_FALSE(r.options.humanDriver) << "the pilot is the default driver";
    EXPECT_TRUE(ParseCommandLine({"--autoplay", "--driver", "human"}).options.humanDriver);
    auto pilot = ParseCommandLine({"--autoplay", "--driver", "pilot"});
    EXPECT_EQ(pilot.error, "");
    EXPECT_FALSE(pilot.options.humanDriver);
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
        {{"--fixed-dt", "2"}, "from 0.001 to 0.1 seconds"},
        {{"--fixed-dt", "0.2"}, "from 0.001 to 0.1 seconds, got '0.2'"},
        {{"--fixed-dt", "1e-30"}, "from 0.001 to 0.1 seconds, got '1e-30'"},
        {{"--fixed-dt", "0.0009"}, "from 0.001 to 0.1"},
        {{"--max-game-seconds", "nan"}, "positive number"},
        {{"--levels", "0", "--autoplay"}, "positive whole number"},
        {{"--levels", "3"}, "--levels is used with --autoplay"},
        {{"--screenshot", "a.png"}, "--screenshot needs --frames N"},
        {{"--seed", "1.5"}, "whole number"},
        {{"--frame-stats"}, "--frame-stats needs --frames N"},
        {{"--frames", "5"}, "--frames is used with --screenshot FILE or --frame-stats"},
        {{"--frame-stats", "--frames", "5", "--headless"}, "cannot run --headless"},
        {{"--quality", "3"}, "--quality needs 0 (Low), 1 (Medium) or 2 (High), got '3'"},
        {{"--quality"}, "--quality needs 0 (Low)"},
        {{"--render-scale", "0.4"}, "--render-scale needs a number from 0.5 to 1 or auto, got '0.4'"},
        {{"--render-scale", "nan"}, "from 0.5 to 1"},
        {{"--default-render-scale", "1.5"}, "--default-render-scale needs a number from 0.5 to 1 or auto, got '1.5'"},
        {{"--render-scale", "AUTO"}, "or auto, got 'AUTO'"},
        {{"--render-scale"}, "--render-scale needs a number"},
        {{"--autoplay", "--driver", "robot"}, "--driver needs pilot or human, got 'robot'"},
        {{"--autoplay", "--driver"}, "--driver needs pilot or human"},
        {{"--driver", "human"}, "--driver is used with --autoplay"},
    };
    for (const Case& c : cases) {
        auto r = ParseCommandLine(c.args);
        EXPECT_NE(r.error.find(c.message), std::string::npos) << "got '" << r.error << "'";
    }
}

#ifndef __EMSCRIPTEN__  // runs the desktop binary as a child process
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

#ifndef __EMSCRIPTEN__  // runs the desktop binary as a child process
// Exit codes of runs that cannot do what was asked: a report nowhere to write fails before the
// run touches the data dir; progress that cannot be saved has its own code, not a route's 1.
TEST(Binary, UnwritableReportAndFailedFinalSaveHaveTheirOwnExitCodes) {
    auto dir = std::filesystem::temp_directory_path() / ("citybus-codes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    EXPECT_EQ(RunBinary("--headless --scene test_smoke --max-game-seconds 1 --report " + (dir / "no/such/dir/r.jsonl").string() +
                        " --data-dir " + (dir / "data").string()),
              2);
    EXPECT_FALSE(std::filesystem::exists(dir / "data")) << "nothing ran";
    std::ofstream(dir / "file") << "a regular file where the data dir's parent should be";
    EXPECT_EQ(RunBinary("--headless --scene test_smoke --max-game-seconds 1 --data-dir " + (dir / "file/data").string()), 3);
    std::filesystem::remove_all(dir);
}

// A damaged encrypted entry in prefs.json: the run plays on, the damaged file is kept aside, and
// the good backup is still the backup after the run's saves.
TEST(Binary, ADamagedEncryptedEntryNeverBecomesTheBackup) {
    auto dir = std::filesystem::temp_directory_path() / ("citybus-damaged-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Names are the cipher's text for "Game_1_0_GameMode" and "Game_1_0_Coins"; "2" and garbage.
    const std::string mode = "86-DC-AB-13-16-2B-7F-8B-EE-27-3F-25-FB-C2-6C-72-49-F8-0D-B1-0C-7C-05-1C-05-49-E6-02-B4-F4-76-29";
    const std::string coins = "21-67-34-81-9F-74-BF-D8-7E-62-37-CB-D3-A9-B9-8D";
    std::ofstream(dir / "prefs.json.bak") << R"({"format": "citybus-prefs", "version": 1, "entries": {"TotalPassed": {"int": 4}}})";
    std::ofstream(dir / "prefs.json") << R"({"format": "citybus-prefs", "version": 1, "entries": {")" << coins
                                      << R"(": {"string": "0F-5C-ZZ"}, ")" << mode << R"(": {"string": ""}}})";
    EXPECT_EQ(RunBinary("--headless --scene test_game_controller --max-game-seconds 3 --data-dir " + dir.string()), 0);
    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // The backup is the good file or a later save without the damaged entries, never the damaged file.
    const std::string backup = read(dir / "prefs.json.bak");
    EXPECT_EQ(backup.find("0F-5C-ZZ"), std::string::npos) << backup;
    EXPECT_EQ(read(dir / "prefs.json").find("0F-5C-ZZ"), std::string::npos);
    int aside = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind("prefs.json.corrupt-", 0) == 0) {
            ++aside;
            EXPECT_NE(read(e.path()).find("0F-5C-ZZ"), std::string::npos);
        }
    EXPECT_EQ(aside, 1);
    std::filesystem::remove_all(dir);
}

// A headless autoplay run ended by a signal still writes its summary and saves, as closing the
// window does; it ends short of --levels, so its code is 1.
TEST(Binary, StopSignalsEndAHeadlessRunCleanly) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        auto dir = std::filesystem::temp_directory_path() / ("citybus-sig-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const std::string report = (dir / "report.jsonl").string();
        const std::string data = (dir / "data").string();
        const std::string bin = std::string(CITYBUS_BINARY_DIR) + "/src/app/citybus";
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::freopen("/dev/null", "w", stderr);
            ::execl(bin.c_str(), bin.c_str(), "--headless", "--autoplay", "--levels", "50", "--report", report.c_str(),
                    "--data-dir", data.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Wait until the run is under way (it has written its first save), then stop it.
        for (int i = 0; i < 200 && !std::filesystem::exists(dir / "data/prefs.json"); ++i) ::usleep(25'000);
        ::kill(pid, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal instead of stopping";
        EXPECT_EQ(WEXITSTATUS(status), 1);
        std::ifstream in(report);
        std::string line, last;
        while (std::getline(in, line)) last = line;
        EXPECT_NE(last.find("\"event\":\"summary\""), std::string::npos) << last;
        EXPECT_TRUE(std::filesystem::exists(dir / "data/prefs.json"));
        std::filesystem::remove_all(dir);
    }
}
#endif

#endif
}  // namespace

namespace {

// The saved mode 2 (FreeRide) makes the start-up offer routes, which stores Infinite (1).
#ifndef __EMSCRIPTEN__  // runs the desktop binary as a child process
TEST(Binary, AHeadlessRunStoresTheModeThatItPlayed) {
    auto dir = std::filesystem::temp_directory_path() / ("citybus-mode-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Name and value are the cipher's text for "Game_1_0_GameMode" and "2" (see the cipher tests).
    const std::string name = "86-DC-AB-13-16-2B-7F-8B-EE-27-3F-25-FB-C2-6C-72-49-F8-0D-B1-0C-7C-05-1C-05-49-E6-02-B4-F4-76-29";
    std::ofstream(dir / "prefs.json") << R"({"format": "citybus-prefs", "version": 1, "entries": {")" << name
                                      << R"(": {"string": "92-1B-D0-42-36-C6-37-9D-C8-86-DB-E3-79-AD-0A-A3"}}})";
    ASSERT_EQ(RunBinary("--headless --scene test_game_controller --max-game-seconds 0.5 --data-dir " + dir.string()), 0);
    std::ifstream in(dir / "prefs.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "1" under the same name.
    EXPECT_NE(text.find("C2-5D-BC-8C-5B-BE-52-84-F6-0B-0B-97-4B-AF-55-07"), std::string::npos) << text;
    EXPECT_EQ(text.find("92-1B-D0-42"), std::string::npos);
    std::filesystem::remove_all(dir);
}
#endif

}  // namespace

namespace {

// The binary's windowed path under SDL's offscreen driver: a scene of known objects drawn and
// saved. Where the pixels land is checked by the renderer's own tests on the same scene.
#ifndef __EMSCRIPTEN__  // runs the desktop binary as a child process
TEST(Binary, RendersFramesAndWritesAScreenshot) {
    auto dir = std::filesystem::temp_directory_path() / ("citybus-shot-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string png = (dir / "out.png").string();
    // Leak detection is off for this run only: Mesa's driver, loaded with dlopen, leaves allocations
    // that a sanitizer build cannot attribute (see citybus_add_test's GL flag).
    const std::string env = std::string("ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy CITYBUS_ASSETS=") +
                            CITYBUS_SOURCE_DIR + "/tests/platform/render/data ";
    int status = std::system((env + CITYBUS_BINARY_DIR + "/src/app/citybus --scene render_check --screenshot " + png +
                              " --frames 30 --data-dir " + dir.string() + " >/dev/null 2>&1")
                                 .c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(png, std::ios::binary);
    char header[8] = {};
    in.read(header, 8);
    EXPECT_EQ(std::string(header + 1, 3), "PNG");
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
    EXPECT_EQ(RunBinary("--headless --screenshot x.png --frames 3"), 2);

    // Frame statistics: the timed frames are the ones after the warm-up and before the last
    // three, which are metered pass by pass.
    const std::string stats = (dir / "stats.txt").string();
    status = std::system((env + CITYBUS_BINARY_DIR + "/src/app/citybus --scene render_check --frame-stats --frames 20 --default-render-scale 0.6 --render-scale 0.75 --data-dir " +
                          dir.string() + " >" + stats + " 2>/dev/null")
                             .c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream statsIn(stats);
    std::string printed((std::istreambuf_iterator<char>(statsIn)), std::istreambuf_iterator<char>());
    EXPECT_NE(printed.find("scene render_check"), std::string::npos) << printed;
    EXPECT_NE(printed.find("render scale 0.75,"), std::string::npos) << printed;  // the override beats the default
    EXPECT_NE(printed.find("frames 7 median "), std::string::npos) << printed;
    EXPECT_NE(printed.find(" ms p95 "), std::string::npos) << printed;
    EXPECT_NE(printed.find("last frame's passes (fragments drawn / covered per pixel, ms): opaque "), std::string::npos)
        << printed;
    // Then the floor frame, timed the same way, and the scene's frame over it.
    EXPECT_NE(printed.find("floor frame: frames 7 median "), std::string::npos) << printed;
    EXPECT_NE(printed.find("scene / floor: median "), std::string::npos) << printed;
    std::filesystem::remove_all(dir);
}
#endif

}  // namespace

namespace {

// scripts/play.sh without a display: the autopilot's run goes into a throw-away data directory,
// never into the player's own save under $XDG_DATA_HOME (or $HOME).
#ifndef __EMSCRIPTEN__  // runs the desktop binary as a child process
TEST(PlayScript, WithoutADisplayItLeavesThePlayersSaveAlone) {
    const auto home = std::filesystem::temp_directory_path() / ("citybus-play-" + std::to_string(::getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "data");
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY HOME=" + home.string() + " XDG_DATA_HOME=" +
                            (home / "data").string() + " TMPDIR=" + home.string() + " CITYBUS_NO_SETUP=1 CITYBUS_BIN=" +
                            CITYBUS_BINARY_DIR + "/src/app/citybus " + CITYBUS_SOURCE_DIR + "/scripts/play.sh --levels 1 > " +
                            (home / "out.txt").string() + " 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    std::ifstream in(home / "out.txt");
    const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("\"event\":\"summary\""), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(home / "data" / "citybus")) << "the player's save was written";
    EXPECT_FALSE(std::filesystem::exists(home / ".local")) << "the player's save was written";
    // The throw-away directory is gone again.
    for (const auto& entry : std::filesystem::directory_iterator(home))
        EXPECT_FALSE(entry.path().filename().string().starts_with("citybus-play.")) << entry.path();
    std::filesystem::remove_all(home);
}
#endif

}  // namespace
