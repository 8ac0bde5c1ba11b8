// Where a vehicle's driving demands come from: the player's devices, or a script.
//
// Demands: throttle -1…1 (forwards positive; pulling back brakes while the vehicle rolls
// forwards and reverses once it stands), steer -1…1 (right positive), brake 0…1, handbrake 0…1.
#pragma once

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace engine {

struct VehicleInputs {
    float throttle = 0;
    float steer = 0;
    float brake = 0;
    float handbrake = 0;
};

// The player's controls: keyboard (arrows or WASD, Space for the handbrake) and a game
// controller (left stick to steer, right trigger for throttle, left trigger for brake and
// reverse, South button for the handbrake). Steering and throttle move towards the pressed
// value at a limited rate, so that a key press turns the wheel over a moment instead of
// slamming it to full lock; an analogue stick is followed at the same rate.
class PlayerVehicleControls {
public:
    static void Reflect(Reflector<PlayerVehicleControls>& r);

    float steerSpeed = 1.6f;         // units a second towards the pressed direction
    float steerReturnSpeed = 3.0f;   // units a second back towards centre
    float throttleSpeed = 2.0f;
    float throttleReleaseSpeed = 4.0f;

    // Reads the devices for this frame and moves the smoothed demands by `deltaTime`.
    void Update(float deltaTime);
    // The on-screen controls' demands (VehicleTouchControls sets them every frame); each joins
    // the keys and pad, the stronger one winning.
    static void SetOnScreen(const VehicleInputs& demands) { onScreen_ = demands; }
    static const VehicleInputs& onScreen() { return onScreen_; }
    void Reset() { current_ = {}; }
    const VehicleInputs& current() const { return current_; }

    // One smoothing step of `value` towards `target` (exposed for tests).
    static float Approach(float value, float target, float towardsRate, float returnRate, float deltaTime);

private:
    VehicleInputs current_;
    static inline VehicleInputs onScreen_;
};

// A scripted driver: put it on the vehicle's object and the vehicle follows its fields instead
// of the player's devices (tests, demos, the autopilot). Values pass through unsmoothed; the
// vehicle's control-enabled flag still applies.
class ScriptedVehicleInput : public Component {
public:
    static void Reflect(Reflector<ScriptedVehicleInput>& r);

    float throttle = 0;
    float steer = 0;
    float brake = 0;
    float handbrake = 0;

    VehicleInputs Read() const { return {throttle, steer, brake, handbrake}; }
    void Set(float throttleValue, float steerValue, float brakeValue = 0, float handbrakeValue = 0) {
        throttle = throttleValue;
        steer = steerValue;
        brake = brakeValue;
        handbrake = handbrakeValue;
    }
};

}  // namespace engine
