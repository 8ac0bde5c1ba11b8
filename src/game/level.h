// One playable route: an authored level of mode Levels (in GameController::levels), or a route of
// mode Infinite (in a stop container's infiniteLevels). Both kinds are this record; they differ by
// `type` and by the list that holds them. A level knows how to show itself; everything else that
// happens to it is the game controller's doing.
#pragma once

#include <cstdint>

#include "game/bus_stop.h"
#include "game/waypoints_container.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/transform.h"

namespace Orvane::Game {

class Level : public engine::Component {
public:
    // `Inifinte` is the value's name in saved scenes and in the finish panel's choice of texts.
    enum class LevelType : std::int32_t { Default = 0, Inifinte = 1 };

    LevelType type = LevelType::Default;
    std::int32_t coins = 100;
    // The time limit: whole minutes, and the seconds part.
    float minutes = 9;
    float seconds = 59;
    engine::Ref<engine::Transform> spawnPoint;
    engine::Ref<WaypointsContainer> path;
    engine::Ref<BusStop> start;
    engine::Ref<BusStop> end;

    // How often the route was started in this scene; lives only in memory, 0 at every load.
    std::int32_t PlayedCount() const { return playedCount_; }
    void SetPlayedCount(std::int32_t value) { playedCount_ = value; }

    // Shows the start stop, and in mode Levels also the end stop and this level's path; every
    // other route of the scene is hidden.
    void Setup();
    // Hides every route of the scene, then shows this one's.
    void ShowPaths();

    // Links both stops back to this level.
    void Awake() override;

    static void Reflect(engine::Reflector<Level>& r);

private:
    std::int32_t playedCount_ = 0;
};

}  // namespace Orvane::Game

ENGINE_ENUM(Orvane::Game::Level::LevelType, {"Default", Orvane::Game::Level::LevelType::Default},
            {"Inifinte", Orvane::Game::Level::LevelType::Inifinte});
