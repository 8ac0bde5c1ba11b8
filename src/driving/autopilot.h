// The autopilot: a player for the driving scene that uses a player's means only. It steers and
// works the pedals of the active player vehicle through that vehicle's ScriptedVehicleInput,
// reads what the scene shows (the selected route's waypoints, the bays' sensor boxes, which
// panels and stop markers are up) and presses the scene's own buttons. It never moves the
// vehicle or calls the game's operations itself.
//
// What it does, by the game's state:
//   Starting in mode Levels    stands still while the passengers board;
//   Started                    once the time runs, drives the route: out of the start bay, from
//                              waypoint to waypoint along the streets (slowing for turns), into
//                              the end bay until the front marker stands in the front sensor, and
//                              waits out the countdown; a bad stop is corrected by reversing out
//                              of the bay and driving in again;
//   Starting in mode Infinite  drives to the offered start stop whose route was played least (the
//                              nearest among equals), parks in its bay and presses the route
//                              panel's play button;
//   Finished / Failed          presses next level, the infinite-mode button, or retry.
// It also fills the tank on the fuel panel when the tank runs dry.
//
// With `human` set it drives as a person at a keyboard must: the same plans, but through the
// player's own controls with on/off keys only, a decision at most every 0.2 s that reaches the
// keys 0.25 s later (KeyDriver), gentler speeds, and in the bay only what the parking aid shows
// (which of the six sensors see the bus). It is the measure that a level is playable by hand.
#pragma once

#include <functional>
#include <string>

#include "driving/key_driver.h"
#include "driving/path_follower.h"
#include "driving/road_map.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace engine {
class Button;
class GameObject;
class ScriptedVehicleInput;
class VehicleController;
}  // namespace engine

namespace Orvane::UI {
class HelpCard;
}  // namespace Orvane::UI

namespace Orvane::Game {
class BusStop;
class Level;
}  // namespace Orvane::Game

namespace citybus::driving {

// One route played to its end, as the report writes it.
struct RouteResult {
    bool finished = false;    // else failed
    bool infinite = false;    // the mode the route was played in
    bool yard = false;        // a course of the practice yard (mode "Yard")
    int level = 0;            // index of the level, or of the route among all infinite routes
    std::string name;
    int stars = 0;
    int coins = 0;            // the route's reward
    int balance = 0;          // the wallet after it
    float timeLeft = 0;       // seconds of the limit left
    float gameTime = 0;       // game seconds from the start of the drive to the end
};

class Autopilot : public engine::Component {
public:
    // Called once per route that ended, a frame after the end (when the panel shows its stars).
    std::function<void(const RouteResult&)> onRouteEnded;
    // Called each time it fills the tank on the fuel panel.
    std::function<void()> onRefuel;
    // Seconds of unscaled time a player takes to react to a panel before pressing its button.
    float reactionTime = 0.4f;
    // Drive as a person at a keyboard (see above) instead of with the pilot's exact controls.
    bool human = false;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    // What it is doing, for logs and tests.
    const std::string& activity() const { return activity_; }
    int corrections() const { return corrections_; }

    static void Reflect(engine::Reflector<Autopilot>& r) { r.Field("reactionTime", &Autopilot::reactionTime).Field("human", &Autopilot::human); }

private:
    enum class Drive { None, Route, ToOffer, Correcting, Parked };

    struct Bay {
        Vector2 front;   // the front sensor's centre: where the front marker must stand
        Vector2 axis;    // along the bay, in the direction of travel
        bool valid = false;
    };

    void OnStateChanged(int state);
    bool PressPanels();
    bool Press(const char* method, bool preferInteractable = true);
    void DriveStep(engine::VehicleController& vehicle);
    void Hold();
    // One frame's demands: straight to the scripted input, or through the keys for `human`.
    void Apply(const engine::VehicleInputs& in, float targetSpeed);
    void PlanSpeeds(DrivePath& path, float vmax, float lateral, float decel) const;
    bool Fail(const char* why);
    bool PlanRoute(engine::VehicleController& vehicle);
    bool PlanToOffer(engine::VehicleController& vehicle);
    void PlanCorrection(engine::VehicleController& vehicle);
    DrivePath IntoBay(Vector2 from, Vector2 fromDir, const Bay& bay, float originToFront) const;
    DrivePath OntoLanes(Vector2 origin, Vector2 forward, RoadMap::Position* reached) const;
    Bay BayOf(const Orvane::Game::BusStop& stop) const;
    VehicleView ViewOf(engine::VehicleController& vehicle) const;
    float OriginToFront(engine::VehicleController& vehicle) const;
    bool AllSensors() const;
    void Report();

    engine::Ref<RoadMap> map_;
    engine::Ref<Orvane::UI::HelpCard> help_;  // the scene's help card, once found active
    engine::Ref<engine::ScriptedVehicleInput> input_;
    PathFollower follower_;
    KeyDriver keys_;
    Keys injected_;  // the keys this driver holds down in the input system
    Drive drive_ = Drive::None;
    Bay targetBay_;
    float parkedSince_ = -1;
    int corrections_ = 0;
    float panelSeen_ = -1;        // unscaled time a panel to press was first seen
    float routeStart_ = 0;        // game time the drive began
    bool routeInfinite_ = false;
    int pendingEnd_ = 0;          // 1 finished, -1 failed: reported next frame
    float pendingTimeLeft_ = 0;
    engine::Connection stateConnection_;
    std::string activity_ = "waiting";
};

void RegisterDrivingTypes(engine::TypeRegistry& types);

}  // namespace citybus::driving
