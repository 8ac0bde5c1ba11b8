// InputSystem: the driver's touches, tilt and keys turned into the kit vehicle's three demands
// (throttle, steering, handbrake), handed to its CarController once a frame.
//
// It sits on the yard's driving rig beside the kit's Horn and CameraManager. The steering
// scheme comes from the saved "ControlType" (0 or absent: the on-screen wheel, 1: arrow
// buttons, 3: tilt; anything else: only Steer calls steer). The scene binds the on-screen
// buttons to Throttle/ThrottleRelease, Steer/SteerRelease, Brake and ToggleReversing; every
// call takes effect at the next hand-over. Nothing reaches the vehicle before the end of the
// first frame, when the start routine finds the controller and switches to Mobile.
//
// Two departures from switching to Mobile for good, both because they would leave a player
// without steering: on a machine with a keyboard the keys keep driving beside the on-screen
// controls (a key acts while held and lets go only of what it held, so it never cancels a
// finger), and "ControlType" 3 on a machine without an accelerometer steers with the wheel.
#pragma once

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"

namespace engine {
class CameraManager;
class CarController;
class KitHorn;
class Image;
class Sprite;
class SteeringWheel;
}  // namespace engine

enum class InputType : std::int32_t { Keyboard = 0, Mobile = 1 };

class InputSystem : public engine::Component {
public:
    static void Reflect(engine::Reflector<InputSystem>& r);

    InputType controllType = InputType::Keyboard;
    engine::Ref<engine::CarController> controller;
    float motorInput = 0;
    float steerInput = 0;
    bool handBrake = false;
    bool reversing = false;
    engine::Ref<engine::Image> reverseImage;
    engine::Ref<engine::Sprite> reverseOffSprite;
    engine::Ref<engine::Sprite> reverseOnSprite;
    engine::Ref<engine::SteeringWheel> steeringWheel;
    bool sWheelControl = false;
    engine::Ref<engine::GameObject> sWheel;
    engine::Ref<engine::GameObject> arrowKeys;
    float accelSensibility = 10;
    float accelSmooth = 0.5f;
    engine::Vector3 curAc;
    bool accelInput = false;
    engine::Ref<engine::KitHorn> hornComponent;
    engine::Ref<engine::CameraManager> camManager;

    void Throttle();
    void ThrottleRelease();
    void Steer(bool right);
    void SteerRelease();
    void Brake(bool state);
    void ToggleReversing();

    void Start() override;
    void Update() override;

private:
    engine::Routine StartRoutine();
    void ApplyControlType(int type);
    void ShowReverse();
    void KeyboardOnly();
    void KeysBesideTouch();
    void Keys();  // R, H, C: the same in both keyboard steps

    // What the keys held last frame, so that letting go clears only what a key set.
    bool keyThrottle_ = false, keySteer_ = false, keyBrake_ = false;
};
