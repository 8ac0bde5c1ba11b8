/*
 * Registers the gameplay library's component types with the engine's type registry. Each string is
 * written out separately from the C++ name, so renaming a class leaves its registered name as it
 * was.
 */
#include "game/game_types.h"

#include "game/bus_stop.h"
#include "game/bus_stop_trigger_item.h"
#include "game/game_controller.h"
#include "game/level.h"
#include "game/waypoint.h"
#include "game/waypoints_container.h"
#include "platform/core/reflect.h"

namespace Orvane::Game {

void RegisterGameTypes(engine::TypeRegistry& types) {
    types.Register<Waypoint>("Waypoint");
    types.Register<WaypointsContainer>("WaypointsContainer");
    types.Register<BusStop>("BusStop");
    types.Register<BusStopTriggerItem>("BusStopTriggerItem");
    types.Register<Level>("Level");
    types.Register<GameController>("GameController");
}

}  // namespace Orvane::Game
