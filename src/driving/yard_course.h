// One course of the practice yard ("drift"): the kit truck placed at the course's start, its
// checkpoints (shown one at a time by its CheckpointManager), an optional trailer to couple at
// a pick-up zone, and a finish bay tagged "park" to stop in. The scene's LevelLoader shows one
// course, chosen by "TruckLevelID".
//
// Start moves `vehicle` to the course's own place (this object's transform) at rest. A course
// without a trailer shows its first checkpoint at its first frame; a trailer course shows it
// when the trailer is coupled (the coupling calls NextCheckpoint); once all are reached, the
// checkpoint manager's flasher (the arrow over the vehicle) points at the bay. The course is finished once
// every checkpoint has been reached and the parked thing (the trailer, or else the truck)
// stands still inside `bay`: the success panel shows, and the kit's plain "Coins" and "LevelXP"
// are paid. Fail (bound to the barriers' collision items) shows the failure panel instead.
// Either ends the course: the truck's handbrake is pulled and the controls are hidden.
//
// A course driven with the city bus names it in `bus` instead: it starts the bus's engine at the
// start, and what the truck courses use (the truck, its driving rig, cameras and controls) is in
// `hide`, the bus's own on-screen controls in `show`. Such a course also waits for `arrival`,
// which the bus's stop trigger shows when the bus reaches the parking place; at the end the bus
// stops taking its driver's demands (its stop trigger, not the course, pulls its handbrake).
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/core/transform.h"

namespace engine {
class CarController;
class VehicleController;
class TrailerCoupling;
class Text;
}  // namespace engine

class CheckpointManager;
class Trailer;

class YardCourse : public engine::Component {
public:
    static void Reflect(engine::Reflector<YardCourse>& r);

    std::string title;
    engine::Ref<engine::CarController> vehicle;
    engine::Ref<engine::VehicleController> bus;
    std::vector<engine::Ref<engine::GameObject>> hide;  // hidden while this course is played
    std::vector<engine::Ref<engine::GameObject>> show;  // shown while this course is played
    engine::Ref<engine::GameObject> arrival;            // must be shown before the course can finish
    engine::Ref<CheckpointManager> checkpoints;
    engine::Ref<Trailer> trailer;
    engine::Ref<engine::TrailerCoupling> coupling;
    engine::Ref<engine::Transform> bay;  // its x and z scale are the bay's width and length
    engine::Ref<engine::GameObject> successPanel;
    engine::Ref<engine::GameObject> failurePanel;
    engine::Ref<engine::GameObject> controls;  // the on-screen controls, hidden at the end
    engine::Ref<engine::Text> titleText;
    engine::Ref<engine::Text> resultText;
    int coins = 100;
    int xp = 10;
    float parkedSpeed = 1.5f;  // km/h at most, to count as stopped in the bay
    bool lastCourse = false;   // the yard's hardest: its success panel has nothing to continue to

    bool finished() const { return finished_; }
    bool failed() const { return failed_; }
    bool checkpointsDone() const;
    // km/h along the driven vehicle's heading (bus or truck), 0 without one.
    float speed() const;
    // Whether a world point lies inside the bay's rectangle (height ignored).
    bool InBay(engine::Vector3 p) const;
    // The thing that must stop in the bay: the trailer's body, else the bus's or the truck's.
    engine::Transform* parkedThing() const;
    // Seconds of game time since the course started.
    float elapsed() const;

    void Fail();

    void Start() override;
    void Update() override;

private:
    void End();
    bool shownFirst_ = false;
    bool finished_ = false;
    bool failed_ = false;
    float startTime_ = 0;
};
