// `--autoplay`: the game played from the title screen on, the way a player would. An engine
// system: in the title scene it presses play, in the garage it presses the button that drives
// the vehicle on show, in the driving scene it puts an Autopilot in the driver's seat, and in
// the practice yard ("drift") a YardPilot, which plays the yard's courses from the saved one to
// the last ("mode": "Yard" in the report) and then ends the run. Every route that ends becomes
// one report line; after `maxRoutes` routes (kDefaultRoutes when none is given, so that an
// unattended run ends) it asks the application to quit. A run in which nothing ends for
// `patience` seconds is given up: a failure, with the reason in the summary.
//
// Report lines (one JSON object a line):
//   {"event": "level_finished" | "level_failed", "mode": "Levels" | "Infinite", "level": 0,
//    "stars": 3, "coins": 100, "balance": 600, "timeLeft": 512.4, "gameTime": 47.6}
// and last, from WriteSummary:
//   {"event": "summary", "routes": 13, "finished": 13, "failed": 0, "refuels": 1,
//    "gameSeconds": 2400.5, "drivingSeconds": 1200.2, "wallSeconds": 9.8,
//    "gameSecondsPerWallSecond": 245}
// with "gaveUp": "why" added when the run was given up.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "driving/autopilot.h"
#include "driving/yard_pilot.h"
#include "platform/core/engine.h"

namespace citybus::driving {

class Autoplay final : public engine::EngineSystem {
public:
    // The routes a run plays when no count is given.
    static constexpr int kDefaultRoutes = 100;

    struct Options {
        int maxRoutes = 0;               // 0: none given, kDefaultRoutes
        std::ostream* report = nullptr;  // null: no report
        // Seconds of frame time without a route ending after which the run is given up. Every
        // route ends within its time limit; only a driver who cannot find an offered stop, or a
        // menu without its button, gets nowhere for this long.
        float patience = 1800;
        bool human = false;              // the human-limited driver instead of the pilot
    };

    Autoplay(engine::Engine& engine, Options options);
    ~Autoplay() override;
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;

    const std::vector<RouteResult>& results() const { return results_; }
    int routeLimit() const { return options_.maxRoutes > 0 ? options_.maxRoutes : kDefaultRoutes; }
    bool done() const { return static_cast<int>(results_.size()) >= routeLimit(); }
    // Why the run was given up; empty while it was not.
    const std::string& gaveUp() const { return gaveUp_; }
    // Fuel-panel fill-ups the autopilot bought or watched an advert for.
    int refuels() const { return refuels_; }
    // 0 when every route finished (and, with a route count, all of them were played), 1 when one
    // failed, the run was given up, or it ended short of the count it was given.
    int ExitCode() const;
    void WriteSummary(double wallSeconds) const;

    // One report line, as written.
    static std::string ReportLine(const RouteResult& r);

    void OnFrameUpdate(float deltaTime) override;
    void OnSceneLoaded(const std::string& sceneName) override;

private:
    bool PressOnce(const char* component, const char* method);
    void Record(const RouteResult& r);
    // Asks the application to quit; a non-empty `why` gives the run up.
    void Stop(const std::string& why);

    engine::Engine& engine_;
    Options options_;
    std::vector<RouteResult> results_;
    engine::Ref<Autopilot> pilot_;
    engine::Ref<YardPilot> yardPilot_;
    engine::Ref<YardCourse> yardCourse_;  // the yard's active course, kept between frames
    bool pressed_ = false;   // the current scene's button has been pressed
    bool yardLooked_ = false;    // sceneHasYard_ is known for the current scene
    bool sceneHasYard_ = false;  // the current scene holds a YardCourse, active or not
    float sceneTime_ = 0;    // unscaled seconds since the scene loaded
    float sinceRouteEnded_ = 0;
    bool quitAsked_ = false;
    std::string gaveUp_;
    int refuels_ = 0;
};

// The report stream of `--report FILE|-`: null without the option, standard output for "-",
// else the file (an error is logged and null returned when it cannot be opened).
std::unique_ptr<std::ostream> OpenReport(const std::optional<std::string>& path);

}  // namespace citybus::driving
