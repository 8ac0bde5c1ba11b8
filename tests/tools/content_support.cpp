/*
 * Gives the content tests a headless game. The constructor builds a preference store, an engine
 * and a runtime on top of it. Load then puts a scene in place, and Autoplay steps frames of fixed
 * length until the driver is done, game time runs out or a quit is requested. The destructor takes
 * these down in turn and resets the process-wide state they used.
 */
#include "tools/content_support.h"

#include <chrono>
#include <cstdlib>

#include "app/composition.h"
#include "driving/autoplay.h"
#include "game/level.h"  // before bus_stop.h, which uses Level in inline functions
#include "game/bus_stop.h"
#include "platform/core/core.h"
#include "build_paths.h"

namespace citybus::content {

void RegisterContentTypes(engine::Engine& engine) { citybus::RegisterEverything(engine); }

// An empty CITYBUS_ASSETS counts as unset and falls through to the source tree.
std::string AssetRoot() {
    // The same override the game itself honours, for checking a generated tree elsewhere.
    if (const char* env = std::getenv("CITYBUS_ASSETS"); env && *env) return env;
    return std::string(CITYBUS_SOURCE_DIR) + "/assets";
}

HeadlessGame::HeadlessGame(const std::string& dataDir) {
    // The store is loaded and made current before the engine exists, so the later steps already
    // find it in place.
    store_ = std::make_unique<engine::PreferenceStore>(dataDir);
    store_->Load();
    engine::PreferenceStore::SetCurrent(store_.get());
    engine::Application::SetHeadless(true);
    engine_ = std::make_unique<engine::Engine>();
    engine_->SetAssetRoot(AssetRoot());
    RegisterContentTypes(*engine_);
    runtime_ = std::make_unique<citybus::Runtime>(*engine_, true);
}

HeadlessGame::~HeadlessGame() {
    // Scene objects go before the world they are registered with.
    engine_->LoadSceneFromText("empty", R"({"objects": []})", "an empty scene");
    // The runtime was built on *engine_, so it goes first.
    runtime_.reset();
    engine_.reset();
    // The current store is a raw pointer to store_, which is freed after this body; clear it
    // before then.
    engine::PreferenceStore::SetCurrent(nullptr);
    engine::Application::ResetQuit();
    // The sensor flags are statics that outlive a scene.
    using Orvane::Game::BusStop;
    BusStop::back = BusStop::backLeft = BusStop::backRight = false;
    BusStop::front = BusStop::frontLeft = BusStop::frontRight = false;
}

double HeadlessGame::Load(const std::string& scene) {
    auto t0 = std::chrono::steady_clock::now();
    engine_->LoadSceneNow(scene);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

std::vector<driving::RouteResult> HeadlessGame::Autoplay(int routes, double maxGameSeconds, std::ostream* report,
                                                         double* wallSeconds, bool human) {
    driving::Autoplay::Options options{routes, report};
    options.human = human;
    driving::Autoplay autoplay(*engine_, options);
    constexpr float kDt = 1.0f / 60.0f;
    auto t0 = std::chrono::steady_clock::now();
    // The limit is compared with the engine's own clock, not with time counted from this call.
    while (!autoplay.done() && engine_->time().unscaledTime < maxGameSeconds && !engine::Application::quitRequested())
        engine_->Frame(kDt);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (wallSeconds) *wallSeconds = wall;
    autoplay.WriteSummary(wall);
    // A quit request left standing would end the next Autoplay before its first frame.
    engine::Application::ResetQuit();
    return autoplay.results();
}

}  // namespace citybus::content
