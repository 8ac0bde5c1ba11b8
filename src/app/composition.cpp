#include "app/composition.h"

#include "platform/core/engine.h"
#include "game/game_types.h"
#include "platform/core/reflect.h"

namespace citybus {

void RegisterEverything(engine::Engine& engine) {
    // Each library contributes its own list; the order here is the dependency order.
    Orvane::Game::RegisterGameTypes(engine.types());
}

}  // namespace citybus
