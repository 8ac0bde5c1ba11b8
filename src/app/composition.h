// The composition root: every component type and asset loader of the game, registered in one list.
#pragma once

namespace engine {
class Engine;
}

namespace citybus {
void RegisterEverything(engine::Engine& engine);
}
