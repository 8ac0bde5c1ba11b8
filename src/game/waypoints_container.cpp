#include "game/waypoints_container.h"

namespace Orvane::Game {

void WaypointsContainer::Awake() {
    waypoints.clear();
    for (Waypoint* w : GetComponentsInChildren<Waypoint>(false)) waypoints.emplace_back(w);
}

void WaypointsContainer::Reflect(engine::Reflector<WaypointsContainer>& r) {
    r.Field("layerMask", &WaypointsContainer::layerMask)
        .Field("waypointPrefab", &WaypointsContainer::waypointPrefab)
        .Field("waypoints", &WaypointsContainer::waypoints);
}

}  // namespace Orvane::Game
