// The gameplay library's part of the composition root's one registration list.
#pragma once

namespace engine {
class TypeRegistry;
}

namespace Orvane::Game {

// GameController, Level and BusStop, under their own names.
void RegisterGameTypes(engine::TypeRegistry& types);

}  // namespace Orvane::Game
