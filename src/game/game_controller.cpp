#include "game/game_controller.h"

#include <string>

#include "platform/core/engine.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/prefs.h"
#include "progress/player_prefs_util.h"

namespace Orvane::Game {

using Orvane::Utils::PlayerPrefsUtil;

void GameController::SetMode(GameMode value) {
    mode_ = value;
    previousMode_ = value;
    PlayerPrefsUtil::SetGameMode(static_cast<std::int32_t>(value));
    OnGameModeChanged.Raise(value);
}

void GameController::SetState(GameState value) {
    previousState_ = state_;
    state_ = value;
    OnGameStateChanged.Raise(value);
}

void GameController::Awake() {
    if (GameController* older = instance_.get(); older && older != this) {
        engine::GameObject& olderObject = older->gameObject();
        // Destroying an object that holds this newcomer (the same object, or an ancestor) would
        // free the newcomer inside its own Awake; then only the older component goes.
        bool holdsThis = false;
        for (const engine::GameObject* o = &gameObject(); o; o = o->parent())
            holdsThis = holdsThis || o == &olderObject;
        // At once, not at the frame's end: the older controller's OnDestroy clears Instance
        // before this one takes it.
        if (holdsThis) engine::DestroyImmediate(older);
        else engine::DestroyImmediate(&olderObject);
    }
    instance_ = this;
}

void GameController::Start() {
    // The saved mode goes straight into the backing value: no event, nothing stored.
    mode_ = static_cast<GameMode>(PlayerPrefsUtil::GameMode());
    SetState(GameState::Starting);

    for (size_t i = 0; i < stopContainers.size(); ++i) {
        const auto& stops = stopContainers[i].stops;
        const auto index = static_cast<std::int32_t>(i);
        BusStop* first = stops.size() > 0 ? stops[0].get() : nullptr;
        if (first) first->SetContainerIndex(index);
        BusStop* second = stops.size() > 1 ? stops[1].get() : nullptr;
        if (!first || !second) {
            // Both stops of every container are needed by the level set-up and the route offer;
            // going on would leave the scene half prepared.
            engine::Debug::LogError("GameController: stop container " + engine::Format::Int(index) +
                                    " needs two bus stops; the scene start stops here");
            return;
        }
        second->SetContainerIndex(index);
    }

    // FreeRide and any unknown saved number are offered infinite routes, which stores Infinite.
    if (mode_ == GameMode::Levels) LoadLevel();
    else PlayInfiniteMode();
}

void GameController::Update() {
    if (timeLimit && state_ == GameState::Started) TimeDown();
}

// Saving on both pause and resume: the pause flag is not looked at. A failed write is logged by
// the store and otherwise goes unnoticed, as a pause handler has no one to report to.
void GameController::OnApplicationPause(bool paused) { engine::PlayerPrefs::Save(); }

void GameController::OnApplicationQuit() { engine::PlayerPrefs::Save(); }

void GameController::OnDestroy() {
    if (instance_.get() == this) instance_.reset();
}

// ---- level play ---------------------------------------------------------------------------------
// Only the steps that need nothing beyond this controller and the preference store are here; the
// level set-up, the vehicle, the HUD and the stops join with the core gameplay work.

void GameController::LoadLevel() {
    SetState(GameState::Starting);
    activeLevelNum_ = PlayerPrefsUtil::ActiveLevel();
    if (activeLevelNum_ == -1) {
        activeLevelNum_ = 0;
        PlayerPrefsUtil::SetActiveLevel(0);
    }
}

// The seconds run first; every further minute then lasts 59 seconds plus the frame that wraps it.
void GameController::TimeDown() {
    if (seconds > 0) {
        seconds -= engine::Time::deltaTime();
    } else {
        seconds = 59;
        if (minutes >= 1) {
            minutes -= 1;
        } else {
            minutes = 0;
            seconds = 0;
        }
    }
    if (minutes <= 0 && seconds <= 0) TimeFailed();
}

void GameController::TimeFailed() {
    SetState(GameState::Failed);
    engine::PlayerPrefs::SetInt("TotalFailed", engine::PlayerPrefs::GetInt("TotalFailed") + 1);
}

float GameController::GetPassedTimePercentage() const {
    const Level* level = selectedLevel.get();
    if (!level) return 0;
    return (minutes * 60 + seconds) * 100 / (level->minutes * 60 + level->seconds);
}

void GameController::FinishGame() {}
void GameController::NextLevel() {}
void GameController::RestartGame() {}
void GameController::GoToStart() {}

// ---- infinite mode ------------------------------------------------------------------------------

void GameController::PlayInfiniteMode() {
    SetMode(GameMode::Infinite);
    SetState(GameState::Starting);
}

void GameController::PlayInifiniteLevel() {}
void GameController::ShowInfiniteLevel(bool enabled) {}

void GameController::Reflect(engine::Reflector<GameController>& r) {
    r.Field("timeLimit", &GameController::timeLimit)
        .Field("minutes", &GameController::minutes)
        .Field("seconds", &GameController::seconds)
        .Field("defaultSpawnPoint", &GameController::defaultSpawnPoint)
        .Field("vehicles", &GameController::vehicles)
        .Field("levels", &GameController::levels)
        .Field("stopContainers", &GameController::stopContainers)
        .Field("selectedLevel", &GameController::selectedLevel);
    r.Method("FinishGame", &GameController::FinishGame)
        .Method("NextLevel", &GameController::NextLevel)
        .Method("RestartGame", &GameController::RestartGame)
        .Method("GoToStart", &GameController::GoToStart)
        .Method("PlayInfiniteMode", &GameController::PlayInfiniteMode)
        .Method("PlayInifiniteLevel", &GameController::PlayInifiniteLevel)
        .Method("ShowInfiniteLevel", &GameController::ShowInfiniteLevel);
}

}  // namespace Orvane::Game
