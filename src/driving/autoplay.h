// `--autoplay`: the game played from the title screen on, the way a player would. An engine
// system: in the title scene it presses play, in the garage it presses the button that drives
// the vehicle on show, and in the driving scene it puts an Autopilot in the driver's seat. Every
// route that ends becomes one report line; after `maxRoutes` routes it asks the application to
// quit.
//
// Report lines (one JSON object a line):
//   {"event": "level_finished" | "level_failed", "mode": "Levels" | "Infinite", "level": 0,
//    "stars": 3, "coins": 100, "balance": 600, "timeLeft": 512.4, "gameTime": 47.6}
// and last, from WriteSummary:
//   {"event": "summary", "routes": 13, "finished": 13, "failed": 0, "gameSeconds": 2400.5,
//    "wallSeconds": 9.8, "gameSecondsPerWallSecond": 245}
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "driving/autopilot.h"
#include "platform/core/engine.h"

namespace citybus::driving {

class Autoplay final : public engine::EngineSystem {
public:
    struct Options {
        int maxRoutes = 0;               // 0: no limit
        std::ostream* report = nullptr;  // null: no report
    };

    Autoplay(engine::Engine& engine, Options options);
    ~Autoplay() override;
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;

    const std::vector<RouteResult>& results() const { return results_; }
    bool done() const { return options_.maxRoutes > 0 && static_cast<int>(results_.size()) >= options_.maxRoutes; }
    // 0 when every route finished (and, with a route count, all of them were played), 1 when one
    // failed or the run ended short of the count.
    int ExitCode() const;
    void WriteSummary(double wallSeconds) const;

    // One report line, as written.
    static std::string ReportLine(const RouteResult& r);

    void OnFrameUpdate(float deltaTime) override;
    void OnSceneLoaded(const std::string& sceneName) override;

private:
    // Seconds of frame time without a route ending after which the run is given up.
    static constexpr float kPatience = 1800;

    bool PressOnce(const char* component, const char* method);
    void Stop(const std::string& why);

    engine::Engine& engine_;
    Options options_;
    std::vector<RouteResult> results_;
    engine::Ref<Autopilot> pilot_;
    bool pressed_ = false;   // the current scene's button has been pressed
    float sceneTime_ = 0;    // unscaled seconds since the scene loaded
    float sinceRouteEnded_ = 0;
    bool quitAsked_ = false;
};

// The report stream of `--report FILE|-`: null without the option, standard output for "-",
// else the file (an error is logged and null returned when it cannot be opened).
std::unique_ptr<std::ostream> OpenReport(const std::optional<std::string>& path);

}  // namespace citybus::driving
