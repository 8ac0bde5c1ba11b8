// The command line of citybus.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace citybus {

struct Options {
    std::string scene = "Giris";
    std::optional<std::string> dataDir;
    bool headless = false;
    std::optional<float> fixedDt;
    bool autoplay = false;
    std::optional<int> levels;
    std::optional<double> maxGameSeconds;
    std::optional<std::string> report;
    std::optional<std::string> screenshot;
    std::optional<int> frames;
    bool frameStats = false;
    std::optional<int> quality;
    std::optional<float> renderScale;         // wins over the player's stored choice
    std::optional<float> defaultRenderScale;  // gives way to it
    bool renderScaleAuto = false;             // --render-scale auto
    bool defaultRenderScaleAuto = false;      // --default-render-scale auto
    bool humanDriver = false;  // --driver human
    bool driverGiven = false;
    std::optional<unsigned> seed;
    bool version = false;
    bool help = false;
};

// The accepted range of --fixed-dt, in seconds.
inline constexpr float kMinFixedDt = 0.001f;
inline constexpr float kMaxFixedDt = 0.1f;

// The exit code of a run whose final save failed while everything else went well.
inline constexpr int kExitSaveFailed = 3;

struct ParseResult {
    Options options;
    std::string error;  // empty when the line was good
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);
std::string Usage();

}  // namespace citybus
