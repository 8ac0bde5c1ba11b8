// A bus stop: the start or the end of a level or route. The bus must stand inside the stop's bay,
// reported by six parking sensors at once; then a short countdown runs on the HUD while the bay
// marking turns green. At a start stop its end begins the route; at an end stop it finishes the
// level. In mode Infinite, while no route is being played, parking in an offered start stop opens
// the route offer instead. The stop also shows a start icon and its waiting passengers.
//
// The six sensor flags are static and shared by every stop: the parking test of any stop reads
// the latest report of any sensor of each kind, and resetting any stop clears them for all.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/core/animation.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"

namespace engine {
class MeshRenderer;
}

namespace Orvane::Game {

class BusStopTriggerItem;
class Level;

class BusStop : public engine::Component {
public:
    enum class BusStopType : std::int32_t { Start = 0, End = 1 };

    // The sensor flags, one per sensor kind, shared by all stops. False at start.
    static inline bool back = false;
    static inline bool backLeft = false;
    static inline bool backRight = false;
    static inline bool front = false;
    static inline bool frontLeft = false;
    static inline bool frontRight = false;

    // Whether the stop is the start or the end of its current level; set again at level set-up.
    BusStopType type = BusStopType::Start;
    // The bay marking: white while idle, green while the countdown runs.
    engine::Ref<engine::MeshRenderer> parkRenderer;
    // Scene-editor settings; the passengers' clips are played by name ("idle", "celebration2",
    // "celebration3"), not through these.
    engine::Ref<engine::AnimationClip> idleAnimation;
    std::vector<engine::Ref<engine::AnimationClip>> otherAnimations;
    // Marks an offered route start in mode Infinite.
    engine::Ref<engine::GameObject> startIcon;
    // Parent of the waiting passengers, each with an Animation holding the three clips.
    engine::Ref<engine::GameObject> passengers;
    // The stop's own sensors, for the scene editor; the parking test reads the static flags.
    std::vector<engine::Ref<BusStopTriggerItem>> items;

    // Index of the stop container this stop belongs to, numbered by the game controller's
    // start-up; 0 for a stop in no container.
    std::int32_t ContainerIndex() const { return containerIndex_; }
    void SetContainerIndex(std::int32_t value) { containerIndex_ = value; }
    // The latest report of this stop's own sensors: true after one saw its collider, false after
    // one lost it.
    bool IsTriggered() const { return isTriggered_; }
    void SetIsTriggered(bool value) { isTriggered_ = value; }
    // The level or route this stop currently belongs to.
    // Out of line: Level is incomplete here (level.h includes this header).
    Orvane::Game::Level* Level() const;
    void SetLevel(Orvane::Game::Level* value);

    // Starts the parking countdown (playing true; `onDone`, if any, runs when it ends) or cancels
    // it (playing false; `onDone` is ignored). Nothing stops a second start while one runs: the
    // parking test guards with its own flag, the level start sequences call it once per level.
    void Animate(bool playing, std::function<void()> onDone = nullptr);
    // Back to idle: no countdown, nothing triggered, all six shared flags cleared. The bay colour
    // and the HUD's countdown display are left as they are.
    void Reset();
    // Shows the start icon (an offered start in mode Infinite) or hides it, and sets the
    // passengers' animations.
    void PlayInfinite();

    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

    static void Reflect(engine::Reflector<BusStop>& r);

private:
    engine::Routine Countdown(std::function<void()> onDone);
    // The display reset: bay white, "3" on the HUD, countdown display hidden.
    void Setup();
    void SetPassengers();
    static bool AllFlags();
    static bool AllPointsPassed(const Orvane::Game::Level& level);

    std::int32_t containerIndex_ = 0;
    bool isTriggered_ = false;
    engine::Ref<Orvane::Game::Level> level_;
    // True while a countdown started by this stop's own parking test runs.
    bool checking_ = false;
    // True while the countdown that opens a route runs (one started with an end callback). The
    // bus stands frozen in the bay then, so the parking test leaves that countdown alone.
    bool boarding_ = false;
    // Game time at which the countdown reaches zero; 4 s after its start, so it reads 3, 2, 1.
    float endTime_ = 0;
    // Set by every start and kept until a cancel or a reset, also after the routine ended.
    std::optional<engine::Coroutine> animateCR_;
    bool reportedNoLevel_ = false;
};

}  // namespace Orvane::Game

ENGINE_ENUM(Orvane::Game::BusStop::BusStopType, {"Start", Orvane::Game::BusStop::BusStopType::Start},
            {"End", Orvane::Game::BusStop::BusStopType::End});
