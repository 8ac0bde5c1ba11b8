#include "platform/vehicle/vehicle_input.h"

#include <cmath>

#include "platform/core/math.h"
#include "platform/input/input.h"

namespace engine {

float PlayerVehicleControls::Approach(float value, float target, float towardsRate, float returnRate, float deltaTime) {
    // Pressing further the way it already points goes at the pressing rate; easing off,
    // letting go or turning the other way goes at the return rate.
    bool further = target != 0 && (value == 0 || (value > 0) == (target > 0)) && std::fabs(target) > std::fabs(value);
    return Mathf::MoveTowards(value, target, (further ? towardsRate : returnRate) * deltaTime);
}

void PlayerVehicleControls::Update(float deltaTime) {
    float steer = Input::GetAxisRaw("Horizontal");
    float throttle = Input::GetAxisRaw("Vertical");
    float handbrake = Input::GetKey(KeyCode::Space) ? 1.0f : 0.0f;
    if (Input::gamepadConnected()) {
        float pedals = Input::GetGamepadAxis(GamepadAxis::TriggerRight) - Input::GetGamepadAxis(GamepadAxis::TriggerLeft);
        if (std::fabs(pedals) > std::fabs(throttle)) throttle = pedals;
        if (Input::GetGamepadButton(GamepadButton::South)) handbrake = 1;
    }
    if (std::fabs(onScreen_.steer) > std::fabs(steer)) steer = onScreen_.steer;
    if (std::fabs(onScreen_.throttle) > std::fabs(throttle)) throttle = onScreen_.throttle;
    if (onScreen_.handbrake > handbrake) handbrake = onScreen_.handbrake;
    current_.steer = Approach(current_.steer, steer, steerSpeed, steerReturnSpeed, deltaTime);
    current_.throttle = Approach(current_.throttle, throttle, throttleSpeed, throttleReleaseSpeed, deltaTime);
    current_.brake = 0;  // the pedal brakes through a throttle against the motion
    current_.handbrake = handbrake;
}

}  // namespace engine
