/*
 * Keeps two lists of a route's waypoints: one of active waypoints, taken once on waking, and a
 * cached one with inactive waypoints that is checked on each request.
 */
#include "game/waypoints_container.h"

#include "platform/core/transform.h"

namespace Orvane::Game {

void WaypointsContainer::Awake() {
    // Drops any entries loaded through the reflected field, so the hierarchy decides the list.
    waypoints.clear();
    for (Waypoint* w : GetComponentsInChildren<Waypoint>(false)) waypoints.emplace_back(w);
}

const std::vector<engine::Ref<Waypoint>>& WaypointsContainer::AllWaypoints() const {
    const int children = transform().childCount();
    // The count starts at -1, which no real child count equals, so the first call builds the list.
    bool stale = children != allChildren_;
    for (size_t i = 0; !stale && i < all_.size(); ++i) stale = !all_[i];  // one was freed
    if (stale) {
        all_.clear();
        for (Waypoint* w : GetComponentsInChildren<Waypoint>(true)) all_.emplace_back(w);
        allChildren_ = children;
    }
    return all_;
}

void WaypointsContainer::Reflect(engine::Reflector<WaypointsContainer>& r) {
    r.Field("layerMask", &WaypointsContainer::layerMask)
        .Field("waypointPrefab", &WaypointsContainer::waypointPrefab)
        .Field("waypoints", &WaypointsContainer::waypoints);
}

}  // namespace Orvane::Game
