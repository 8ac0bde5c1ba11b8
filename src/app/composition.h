// The composition root: every component type and asset loader of the game, registered in one
// list, and the platform systems that take part in each frame.
#pragma once

#include <memory>

namespace engine {
class Engine;
}

namespace citybus {

void RegisterEverything(engine::Engine& engine);

// The frame's platform systems, created in frame order and torn down in reverse. Owned by the
// app (or a test) and destroyed before the engine.
class Runtime {
public:
    Runtime(engine::Engine& engine, bool headless);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

private:
    struct Systems;
    std::unique_ptr<Systems> systems_;
};

}  // namespace citybus
