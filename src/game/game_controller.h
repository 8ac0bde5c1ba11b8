// The hub of play in the driving scene: it owns the game mode and the game state, broadcasts every
// assignment of either, holds the scene's levels, stop containers and vehicle templates, and at
// scene start either loads the saved level (mode Levels) or offers infinite routes.
//
// One per driving scene, reached through Instance(); the newest controller wins, and a newcomer
// destroys the older one's object at once, inside its own Awake. Other parts use Instance()
// without a null test, so the driving scene must hold one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/bus_stop_container.h"
#include "game/level.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"
#include "platform/core/transform.h"

namespace Orvane::Game {

class GameController : public engine::Component {
public:
    // Stored and compared as 32-bit signed integers; a saved mode may hold any number.
    enum class GameMode : std::int32_t { Levels = 0, Infinite = 1, FreeRide = 2 };
    enum class GameState : std::int32_t { Starting = 0, Started = 1, Failed = 2, Finished = 3 };

    // The current controller, or null.
    static GameController* Instance() { return instance_.get(); }

    // Raised inside every assignment of Mode and State, after the new value is in place, in
    // subscription order. Each starts with one subscriber that does nothing.
    static inline engine::Event<void(GameMode)> OnGameModeChanged = [] {
        engine::Event<void(GameMode)> e;
        e.Add([](GameMode) {});
        return e;
    }();
    static inline engine::Event<void(GameState)> OnGameStateChanged = [] {
        engine::Event<void(GameState)> e;
        e.Add([](GameState) {});
        return e;
    }();

    // True while the running level's time limit counts down.
    bool timeLimit = false;
    // Time left of the running limit: whole minutes, and seconds within the current minute.
    float minutes = 0;
    float seconds = 59;
    // Where the vehicle starts in mode Infinite when the scene has none.
    engine::Ref<engine::Transform> defaultSpawnPoint;
    // Vehicle templates (prefab assets or scene objects), indexed by the saved "TruckID".
    std::vector<engine::Ref<engine::GameObject>> vehicles;
    // The authored levels of mode Levels, in playing order.
    std::vector<engine::Ref<Level>> levels;
    std::vector<BusStopContainer> stopContainers;
    // The level or route being played or offered.
    engine::Ref<Level> selectedLevel;

    std::int32_t ActiveLevelNum() const { return activeLevelNum_; }
    // Always equals Mode once Mode has been assigned; nothing reads it.
    GameMode PreviousMode() const { return previousMode_; }
    // The state before the latest assignment of State.
    GameState PreviousState() const { return previousState_; }

    GameMode Mode() const { return mode_; }
    // On every assignment, also of the current value: the value, PreviousMode, the saved game
    // mode, then OnGameModeChanged.
    void SetMode(GameMode value);
    GameState State() const { return state_; }
    // On every assignment, also of the current value: PreviousState, the value, then
    // OnGameStateChanged. The state is not saved.
    void SetState(GameState value);

    // Level play. TimeDown runs one frame of the time limit (every frame while timeLimit is on and
    // the state is Started) and calls TimeFailed when it runs out. FinishGame is called by the end
    // stop when its countdown ends; NextLevel, RestartGame and GoToStart by the HUD's controls.
    void TimeDown();
    // Also cancels the end stop's countdown.
    void TimeFailed();
    // Does nothing once the level has failed.
    void FinishGame();
    void NextLevel();
    void RestartGame();
    // Back to the spawn point, frozen, with control returned 0.1 s later.
    void GoToStart();

    // Infinite mode: offer one route per stop container, open or close the offer panel's view of
    // the selected route, play the selected route.
    void PlayInfiniteMode();
    void PlayInifiniteLevel();
    void ShowInfiniteLevel(bool enabled);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    static void Reflect(engine::Reflector<GameController>& r);

private:
    void LoadLevel();
    float GetPassedTimePercentage() const;
    static int StarsForShare(float share);
    void SetTimerText(const std::string& text);
    // The start callback of a level or route: the time limit runs and the player drives the
    // vehicle on this object.
    void OnRouteStart(const engine::Ref<engine::GameObject>& vehicleObject);
    // OnRouteStart for a start stop's countdown, held by handles.
    std::function<void()> RouteStartCallback(engine::GameObject* vehicleObject);
    engine::Routine GiveBackVehicle();
    engine::Routine ShowStartLaterCR(float delay, engine::Ref<BusStop> stop);
    void StopPendingStartReShow();
    // Whether `stop` is the start of a route on offer.
    bool IsOffered(const BusStop& stop) const;
    void ResetAndHideContainerStops();
    // The template of the saved "TruckID" (vehicle 0 when it has none), created at `at`.
    engine::GameObject* CreateSavedVehicle(const engine::Transform* at);

    static inline engine::Ref<GameController> instance_;

    std::int32_t activeLevelNum_ = 0;
    GameMode previousMode_ = GameMode::Levels;
    GameState previousState_ = GameState::Starting;
    GameMode mode_ = GameMode::Levels;
    GameState state_ = GameState::Starting;
    // The delayed re-shows of closed start stops, one a stop; finished ones are dropped when the
    // next is added.
    struct PendingReShow {
        engine::Ref<BusStop> stop;
        engine::Coroutine routine;
    };
    std::vector<PendingReShow> showStartLater_;
};

}  // namespace Orvane::Game

ENGINE_ENUM(Orvane::Game::GameController::GameMode, {"Levels", Orvane::Game::GameController::GameMode::Levels},
            {"Infinite", Orvane::Game::GameController::GameMode::Infinite},
            {"FreeRide", Orvane::Game::GameController::GameMode::FreeRide});
ENGINE_ENUM(Orvane::Game::GameController::GameState, {"Starting", Orvane::Game::GameController::GameState::Starting},
            {"Started", Orvane::Game::GameController::GameState::Started},
            {"Failed", Orvane::Game::GameController::GameState::Failed},
            {"Finished", Orvane::Game::GameController::GameState::Finished});
