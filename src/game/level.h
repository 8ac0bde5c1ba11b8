// One playable route: an authored level of mode Levels, or a route of mode Infinite.
//
// The record's scene data only, so far. Its path of waypoints, Setup and ShowPaths, and the
// linking of its stops back to it come with the core gameplay work.
#pragma once

#include <cstdint>

#include "game/bus_stop.h"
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
    float minutes = 9;
    float seconds = 59;
    engine::Ref<engine::Transform> spawnPoint;
    engine::Ref<BusStop> start;
    engine::Ref<BusStop> end;

    // How often the route was started in this scene; lives only in memory.
    std::int32_t PlayedCount() const { return playedCount_; }
    void SetPlayedCount(std::int32_t value) { playedCount_ = value; }

    static void Reflect(engine::Reflector<Level>& r) {
        r.Field("type", &Level::type)
            .Field("coins", &Level::coins)
            .Field("minutes", &Level::minutes)
            .Field("seconds", &Level::seconds)
            .Field("spawnPoint", &Level::spawnPoint)
            .Field("start", &Level::start)
            .Field("end", &Level::end);
    }

private:
    std::int32_t playedCount_ = 0;
};

}  // namespace Orvane::Game

ENGINE_ENUM(Orvane::Game::Level::LevelType, {"Default", Orvane::Game::Level::LevelType::Default},
            {"Inifinte", Orvane::Game::Level::LevelType::Inifinte});
