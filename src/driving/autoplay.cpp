#include "driving/autoplay.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "driving/yard_course.h"
#include "driving/yard_pilot.h"
#include "game/game_controller.h"
#include "platform/core/core.h"
#include "platform/ui/ui.h"

namespace citybus::driving {

namespace {

double OneDecimal(double v) { return std::round(v * 10.0) / 10.0; }

}  // namespace

Autoplay::Autoplay(engine::Engine& engine, Options options) : engine_(engine), options_(options) { engine_.AddSystem(this); }

Autoplay::~Autoplay() {
    // The autopilot lives with its scene, which may outlast this run: it must not call back.
    if (Autopilot* pilot = pilot_.get()) {
        pilot->onRouteEnded = nullptr;
        pilot->onRefuel = nullptr;
    }
    engine_.RemoveSystem(this);
}

int Autoplay::ExitCode() const {
    for (const RouteResult& r : results_)
        if (!r.finished) return 1;
    if (!gaveUp_.empty()) return 1;
    return options_.maxRoutes > 0 && !done() ? 1 : 0;
}

std::unique_ptr<std::ostream> OpenReport(const std::optional<std::string>& path) {
    if (!path) return nullptr;
    if (*path == "-") return std::make_unique<std::ostream>(std::cout.rdbuf());
    auto file = std::make_unique<std::ofstream>(*path, std::ios::trunc);
    if (!*file) {
        engine::Debug::LogError("cannot open the report file " + *path);
        return nullptr;
    }
    return file;
}

std::string Autoplay::ReportLine(const RouteResult& r) {
    nlohmann::ordered_json j;
    j["event"] = r.finished ? "level_finished" : "level_failed";
    j["mode"] = r.yard ? "Yard" : (r.infinite ? "Infinite" : "Levels");
    j["level"] = r.level;
    j["stars"] = r.stars;
    j["coins"] = r.coins;
    j["balance"] = r.balance;
    j["timeLeft"] = OneDecimal(r.timeLeft);
    j["gameTime"] = OneDecimal(r.gameTime);
    return j.dump();
}

void Autoplay::WriteSummary(double wallSeconds) const {
    if (!options_.report) return;
    int finished = 0;
    double game = 0;
    for (const RouteResult& r : results_) {
        finished += r.finished;
        game += r.gameTime;
    }
    nlohmann::ordered_json j;
    j["event"] = "summary";
    j["routes"] = results_.size();
    j["finished"] = finished;
    j["failed"] = static_cast<int>(results_.size()) - finished;
    j["refuels"] = refuels();
    // All game time of the run: driving, boarding, panels and the scenes before the city.
    const double total = engine_.time().time;
    j["gameSeconds"] = OneDecimal(total);
    j["drivingSeconds"] = OneDecimal(game);
    j["wallSeconds"] = OneDecimal(wallSeconds);
    j["gameSecondsPerWallSecond"] = wallSeconds > 0 ? std::lround(total / wallSeconds) : 0L;
    if (!gaveUp_.empty()) j["gaveUp"] = gaveUp_;
    *options_.report << j.dump() << "\n";
    options_.report->flush();
}

void Autoplay::OnSceneLoaded(const std::string&) {
    pressed_ = false;
    sceneTime_ = 0;
    yardLooked_ = false;
}

void Autoplay::Record(const RouteResult& r) {
    results_.push_back(r);
    sinceRouteEnded_ = 0;
    if (options_.report) {
        *options_.report << ReportLine(r) << "\n";
        options_.report->flush();
    }
}

bool Autoplay::PressOnce(const char* component, const char* method) {
    for (engine::Button* b : engine_.FindObjectsOfType<engine::Button>()) {
        if (!b->IsInteractable()) continue;
        for (const engine::Binding& binding : b->onClick.bindings) {
            const engine::TypeInfo* info = binding.target ? binding.target->typeInfo() : nullptr;
            if (info && info->name == component && binding.method && binding.method->name == method) {
                b->Click();
                pressed_ = true;
                return true;
            }
        }
    }
    return false;
}

void Autoplay::Stop(const std::string& why) {
    if (quitAsked_) return;
    if (!why.empty()) {
        engine::Debug::LogError("autoplay: " + why);
        gaveUp_ = why;
    }
    engine::Application::Quit();
    quitAsked_ = true;
}

void Autoplay::OnFrameUpdate(float) {
    sceneTime_ += engine_.time().unscaledDeltaTime;
    sinceRouteEnded_ += engine_.time().unscaledDeltaTime;
    if (done()) {
        Stop("");
        return;
    }
    if (sinceRouteEnded_ > options_.patience) {
        Stop("no route has ended for " + std::to_string(static_cast<int>(options_.patience)) + " seconds");
        return;
    }
    if (!yardLooked_) {
        // Looked up once per scene, inactive objects included: the yard switches its courses on
        // one at a time, and searching every frame for a course the city never has cost more
        // than the rest of a headless frame.
        yardLooked_ = true;
        sceneHasYard_ = false;
        for (const auto& root : engine_.roots())
            if (root->GetComponentInChildren<YardCourse>(true)) {
                sceneHasYard_ = true;
                break;
            }
    }
    if (sceneHasYard_ && (!yardCourse_ || !yardCourse_->isActiveAndEnabled())) yardCourse_ = engine_.FindObjectOfType<YardCourse>();
    if (auto* course = sceneHasYard_ ? yardCourse_.get() : nullptr) {
        // The yard's pilot steers with the arrow buttons, and drives the bus with its on-screen
        // controls: a player who wants them picks them in the settings and starts the yard again.
        if (engine::PlayerPrefs::GetInt("ControlType", 0) != 1 || engine::PlayerPrefs::GetInt("TouchControls", 0) != 3) {
            engine::PlayerPrefs::SetInt("ControlType", 1);
            engine::PlayerPrefs::SetInt("TouchControls", 3);
            engine_.LoadScene(engine_.activeSceneName());
            return;
        }
        if (!yardPilot_) {
            engine::GameObject* o = engine_.CreateGameObject("Yard Pilot");
            yardPilot_ = o->AddComponent<YardPilot>();
            yardPilot_->onRouteEnded = [this](const RouteResult& r) { Record(r); };
            yardPilot_->human = options_.human;
        }
        yardPilot_->continueAfterSuccess = !course->lastCourse;
        // The last course finished: the yard is done.
        if (course->lastCourse && course->finished() && !results_.empty() && results_.back().yard) Stop("");
        return;
    }
    if (Orvane::Game::GameController::Instance()) {
        if (!pilot_) {
            engine::GameObject* o = engine_.CreateGameObject("Autopilot");
            pilot_ = o->AddComponent<Autopilot>();
            pilot_->human = options_.human;
            pilot_->onRouteEnded = [this](const RouteResult& r) { Record(r); };
            pilot_->onRefuel = [this] { ++refuels_; };
        }
        return;
    }
    // The title and the garage: a player looks for a moment, then presses.
    if (pressed_ || sceneTime_ < 0.5f) return;
    if (!PressOnce("StartScreen", "NextLevel") && !PressOnce("VehicleSelect", "SelectCar") && sceneTime_ > 10)
        Stop("scene " + engine_.activeSceneName() + " shows no play or drive button to press");
}

}  // namespace citybus::driving
