#include "game/game_types.h"

#include "game/bus_stop.h"
#include "game/game_controller.h"
#include "game/level.h"
#include "platform/core/reflect.h"

namespace Orvane::Game {

void RegisterGameTypes(engine::TypeRegistry& types) {
    types.Register<BusStop>("BusStop");
    types.Register<Level>("Level");
    types.Register<GameController>("GameController");
}

}  // namespace Orvane::Game
