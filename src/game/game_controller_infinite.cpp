// The game controller's infinite mode: the route offer, the offer panel's view of the selected
// route, and playing the selected route. The route then plays like a level (level play, in
// game_controller.cpp).
#include "game/game_controller.h"

#include <vector>

#include "game/game_controller_internal.h"
#include "game/player_vehicle.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/physics/physics.h"

namespace Orvane::Game {

using detail::ClearKinematic;
using detail::SetActiveIfSet;

void GameController::PlayInfiniteMode() {
    SetMode(GameMode::Infinite);
    SetState(GameState::Starting);
    StopPendingStartReShow();

    engine::GameObject* player = engine::Engine::Get().FindWithTag("Player");
    // An existing vehicle stays where it is.
    if (!player) player = CreateSavedVehicle(defaultSpawnPoint.get());
    if (player) {
        if (engine::VehicleController* vehicle = PlayerVehicle::Of(*player)) {
            PlayerVehicle::SetCanControl(*vehicle, true);
            PlayerVehicle::StartEngine(*vehicle, true);
        }
    }

    for (auto& level : levels) {
        if (!level) continue;
        level->gameObject().SetActive(false);
        SetActiveIfSet(level->path.get(), false);
        SetActiveIfSet(level->start.get(), false);
        SetActiveIfSet(level->end.get(), false);
    }
    ResetAndHideContainerStops();

    // After a played route, the container where it ended; after an offer that was closed, the
    // container of that route's end stop.
    const Level* last = selectedLevel.get();
    const BusStop* lastEnd = last ? last->end.get() : nullptr;
    const std::int32_t excluded = lastEnd ? lastEnd->ContainerIndex() : -1;

    for (size_t k = 0; k < stopContainers.size(); ++k) {
        const auto& routes = stopContainers[k].infiniteLevels;
        for (auto& route : routes) SetActiveIfSet(route.get(), false);
        if (static_cast<std::int32_t>(k) == excluded) continue;
        // The least played route, the first of the list among equals.
        Level* offered = nullptr;
        for (auto& route : routes)
            if (route && (!offered || route->PlayedCount() < offered->PlayedCount())) offered = route.get();
        if (!offered) continue;
        offered->gameObject().SetActive(true);
        offered->Setup();
    }
}

void GameController::ShowInfiniteLevel(bool enabled) {
    Level* level = selectedLevel.get();
    if (!level) {
        engine::Debug::LogError("GameController: no route is selected to show");
        return;
    }
    SetActiveIfSet(level->path.get(), enabled);
    // Opening hides every icon; closing gives it back to the offered start stops only. An icon
    // left on over any other stop would show when that stop becomes a route's end.
    for (auto& container : stopContainers)
        for (size_t i = 0; i < 2 && i < container.stops.size(); ++i)
            if (BusStop* stop = container.stops[i].get()) SetActiveIfSet(stop->startIcon.get(), !enabled && IsOffered(*stop));
    // Opening: the route picker freezes the vehicle itself.
    if (enabled) return;

    if (engine::VehicleController* vehicle = PlayerVehicle::Active()) {
        PlayerVehicle::SetCanControl(*vehicle, true);
        ClearKinematic(PlayerVehicle::Body(*vehicle));
        PlayerVehicle::StartEngine(*vehicle, false);
    }
    // The bus stands in this stop's bay; hiding it for a while lets the player drive away
    // without reopening the offer at once.
    BusStop* standing = level->start.get();
    SetActiveIfSet(standing, false);
    // Every closed stop comes back after its own wait; closing the same stop again starts its
    // wait anew.
    std::erase_if(showStartLater_, [&](PendingReShow& p) {
        const bool drop = p.routine.done() || p.stop.get() == standing;
        if (drop) StopCoroutine(p.routine);
        return drop;
    });
    showStartLater_.push_back({standing, StartCoroutine(ShowStartLaterCR(5, standing))});
}

bool GameController::IsOffered(const BusStop& stop) const {
    for (const auto& container : stopContainers)
        for (const auto& route : container.infiniteLevels)
            if (route && route->gameObject().activeSelf() && route->start.get() == &stop) return true;
    return false;
}

// The stop is the one hidden when the offer closed, held from then on: the selection may have
// moved to another route during the wait.
engine::Routine GameController::ShowStartLaterCR(float delay, engine::Ref<BusStop> stop) {
    co_await engine::WaitForSeconds{delay};
    if (BusStop* s = stop.get()) {
        s->gameObject().SetActive(true);
        s->Reset();
    }
}

void GameController::PlayInifiniteLevel() {
    Level* level = selectedLevel.get();
    if (!level || !level->start || !level->end) {
        engine::Debug::LogError("GameController: the selected route needs both of its stops to be played");
        return;
    }

    SetState(GameState::Started);
    StopPendingStartReShow();
    for (auto& authored : levels) SetActiveIfSet(authored.get(), false);
    ResetAndHideContainerStops();
    for (auto& container : stopContainers) {
        for (auto& route : container.infiniteLevels) {
            if (!route) continue;
            BusStop* s = route->start.get();
            if (s) s->StopAllCoroutines();
            if (BusStop* e = route->end.get()) e->StopAllCoroutines();
            if (s) {
                s->gameObject().SetActive(false);
                SetActiveIfSet(s->startIcon.get(), false);
            }
        }
    }

    engine::VehicleController* vehicle = PlayerVehicle::Active();
    if (vehicle) {
        if (engine::Transform* spawn = level->spawnPoint.get())
            PlayerVehicle::PlaceAt(*vehicle, *spawn);
        else
            engine::Debug::LogError("Level '" + level->gameObject().name() + "' has no spawn point");
        ClearKinematic(PlayerVehicle::Body(*vehicle));
        PlayerVehicle::SetCanControl(*vehicle, true);
        PlayerVehicle::StartEngine(*vehicle, true);
    } else {
        engine::Debug::LogError("GameController: no player vehicle to play the route with");
    }

    // Activating the path sets every waypoint up again, not passed.
    level->gameObject().SetActive(true);
    SetActiveIfSet(level->path.get(), true);

    BusStop* endStop = level->end.get();
    endStop->SetLevel(level);
    endStop->type = BusStop::BusStopType::End;
    endStop->gameObject().SetActive(true);

    // The state is Started already, so the icon stays hidden and the passengers idle.
    BusStop* startStop = level->start.get();
    startStop->gameObject().SetActive(true);
    startStop->PlayInfinite();

    level->SetPlayedCount(engine::Mathf::SaturatingAdd(level->PlayedCount(), 1));

    timeLimit = false;
    if (vehicle) {
        PlayerVehicle::SetCanControl(*vehicle, false);
        ClearKinematic(PlayerVehicle::Body(*vehicle));
    }
    startStop->Animate(true, RouteStartCallback(vehicle ? &PlayerVehicle::ObjectOf(*vehicle) : nullptr));
    minutes = level->minutes;
    seconds = level->seconds;
}

}  // namespace Orvane::Game
