// The gameplay library's part of the composition root's one registration list.
#pragma once

namespace engine {
class TypeRegistry;
}

namespace Orvane::Game {

// Every component type of the gameplay library, under its own name.
void RegisterGameTypes(engine::TypeRegistry& types);

}  // namespace Orvane::Game
