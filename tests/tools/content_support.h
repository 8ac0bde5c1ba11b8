// What the content tests share: the game's registry, where the committed assets are, and the
// game run headless the way the binary runs it.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "driving/autopilot.h"

namespace engine {
class Engine;
class PreferenceStore;
}  // namespace engine

namespace citybus {
class Runtime;
}

namespace citybus::content {

// The game's own registry: the composition root's one list.
void RegisterContentTypes(engine::Engine& engine);

// The committed asset root of the source tree, or $CITYBUS_ASSETS when set.
std::string AssetRoot();

// An engine with the game's registry and the frame's platform systems (physics and the advert
// network among them), a preference store of its own in `dataDir`, and the committed assets.
class HeadlessGame {
public:
    explicit HeadlessGame(const std::string& dataDir);
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    engine::Engine& engine() { return *engine_; }
    // Loads a scene now; returns the wall-clock milliseconds it took.
    double Load(const std::string& scene);
    // Plays with the autopilot until `routes` routes ended or `maxGameSeconds` passed, at a
    // fixed frame time of 1/60 s. Returns the routes that ended, in order. `human`: the
    // human-limited driver instead of the pilot.
    std::vector<driving::RouteResult> Autoplay(int routes, double maxGameSeconds, std::ostream* report,
                                               double* wallSeconds = nullptr, bool human = false);

private:
    std::unique_ptr<engine::PreferenceStore> store_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<citybus::Runtime> runtime_;
};

}  // namespace citybus::content
