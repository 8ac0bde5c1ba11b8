// The yard's autopilot: plays the course the yard shows with a player's means only. It works the
// on-screen controls through InputSystem's own operations — Throttle and ThrottleRelease,
// Steer and SteerRelease (the arrow buttons, so it needs "ControlType" 1), Brake and
// ToggleReversing — reads what the scene shows (the checkpoint that is lit, the trailer's hitch,
// the finish bay) and, when the result panel comes up, presses its button.
//
// What it does: on a trailer course it backs straight onto the trailer until it couples; it then
// drives to each lit checkpoint in turn, slowing for sharp turns; last it drives into the bay,
// or, towing, stops past the bay and reverses the trailer in, steering the truck so that the
// hitch angle pulls the trailer onto the bay's centre line. A trailer that swings too far is
// pulled straight again before it tries once more.
//
// On the course driven with the city bus it works the bus's own on-screen controls (the pedals
// and the arrow buttons of VehicleTouchControls, shown when "TouchControls" is 3) with on/off
// presses through a KeyDriver: through the lit checkpoints, then straight into the bay, where
// the bus's stop trigger pulls the handbrake at the stop line.
//
// With `human` set the truck is driven as a person's fingers on the on-screen buttons must: the
// same plans, but the arrows, GAS and BRAKE are on/off presses decided by a KeyDriver (a decision
// at most every 0.2 s, reaching the buttons 0.25 s later); an arrow either steers while held or,
// let go, snaps the wheel back, and R is clicked only at a standstill.
#pragma once

#include <functional>
#include <string>

#include "driving/autopilot.h"
#include "driving/key_driver.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace engine {
class CarController;
class VehicleTouchControls;
}
class InputSystem;
class YardCourse;

namespace citybus::driving {

class YardPilot : public engine::Component {
public:
    static void Reflect(engine::Reflector<YardPilot>& r) { r.Field("reactionTime", &YardPilot::reactionTime); }

    // Called once per course that ended, with "mode" Yard.
    std::function<void(const RouteResult&)> onRouteEnded;
    float reactionTime = 0.4f;
    // Whether to press "continue" on the success panel (the run wants more courses).
    bool continueAfterSuccess = true;
    // Drive the truck with a person's limits (see above).
    bool human = false;

    const std::string& activity() const { return activity_; }

    void Update() override;

private:
    enum class Phase { Couple, Checkpoints, IntoBay, PastBay, ReverseIn, Straighten, Parked };

    void Drive(YardCourse& course, InputSystem& in, engine::CarController& car);
    void DriveBus(YardCourse& course, engine::VehicleTouchControls& touch);
    void Forward(InputSystem& in, engine::CarController& car, engine::Vector3 target, float speed);
    void Backward(InputSystem& in, engine::CarController& car, float steer, float speed);
    void ReverseTrailer(YardCourse& course, InputSystem& in, engine::CarController& car);
    void SetReverse(InputSystem& in, bool on);
    void Speed(InputSystem& in, engine::CarController& car, float kmh);
    void SteerTowards(InputSystem& in, float wanted);
    bool PressResult(bool success);
    // The human-limited hands: this frame's wishes, pressed as on/off buttons.
    void Hands(InputSystem& in, engine::CarController& car);

    Phase phase_ = Phase::Couple;
    engine::Ref<YardCourse> course_;
    // Kept between frames, searched for again only while missing or switched off: a search walks
    // the whole scene.
    engine::Ref<InputSystem> input_;
    engine::Ref<engine::VehicleTouchControls> touch_;
    bool reported_ = false;
    float endedAt_ = -1;
    float phaseSince_ = 0;
    int straightenings_ = 0;
    std::string activity_ = "waiting";
    KeyDriver keys_;
    Keys pressed_;
    // What the plans ask for this frame, for the human-limited hands.
    float wantSteer_ = 0, wantKmh_ = 0;
    bool wantReverse_ = false;
    KeyDriver truckKeys_;
    Keys truckPressed_;
};

}  // namespace citybus::driving
