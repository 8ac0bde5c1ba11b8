#include "game/waypoint_util.h"

#include "platform/core/engine.h"

namespace Orvane::Game {

std::vector<WaypointsContainer*> WaypointUtil::GetAllContainers() {
    return engine::Engine::Get().FindObjectsOfType<WaypointsContainer>();
}

void WaypointUtil::ActivateAllWaypointContainersInScene(bool enable) {
    for (WaypointsContainer* c : GetAllContainers()) c->gameObject().SetActive(enable);
}

void WaypointUtil::ActivateAllWaypointsInScene(bool enable) {
    // Collected first: switching a waypoint off may disable the components of a container that
    // the search has not reached yet.
    std::vector<engine::Ref<WaypointsContainer>> containers;
    for (WaypointsContainer* c : GetAllContainers()) containers.emplace_back(c);
    for (auto& c : containers) {
        if (!c) continue;
        for (auto& w : c->waypoints)
            if (w) w->gameObject().SetActive(enable);
    }
}

WaypointsContainer* WaypointUtil::GetContainer(const Waypoint* waypoint) {
    if (!waypoint) return nullptr;
    for (WaypointsContainer* c : GetAllContainers())
        for (auto& w : c->waypoints)
            if (w.get() == waypoint) return c;
    return nullptr;
}

std::vector<Waypoint*> WaypointUtil::FindAPath(const Waypoint* start, const Waypoint* end) {
    // Both containers are looked up and then left unused: routes are not linked to each other,
    // so there is nothing to search through.
    [[maybe_unused]] WaypointsContainer* from = GetContainer(start);
    [[maybe_unused]] WaypointsContainer* to = GetContainer(end);
    return {};
}

}  // namespace Orvane::Game
