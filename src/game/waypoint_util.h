// Scene-wide operations on routes. Every one of them starts from the containers that are active
// right now (the engine's finds see active objects only), so a hidden route is out of reach:
// ActivateAllWaypointContainersInScene(true) cannot bring one back.
#pragma once

#include <vector>

#include "game/waypoint.h"
#include "game/waypoints_container.h"

namespace Orvane::Game {

class WaypointUtil {
public:
    WaypointUtil() = delete;  // static only

    // Active containers, in the engine's search order (roots first, then breadth first).
    static std::vector<WaypointsContainer*> GetAllContainers();
    static void ActivateAllWaypointContainersInScene(bool enable);
    static void ActivateAllWaypointsInScene(bool enable);
    // The first container in search order whose list holds this very waypoint, or null.
    static WaypointsContainer* GetContainer(const Waypoint* waypoint);
    // Path finding between routes is not part of the game: always an empty list.
    static std::vector<Waypoint*> FindAPath(const Waypoint* start, const Waypoint* end);
};

}  // namespace Orvane::Game
