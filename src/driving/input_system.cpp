/*
 * Merges touch, tilt, on-screen wheel and keys into motorInput, steerInput and handBrake, which
 * Update passes to the vehicle. Button calls only store a demand. Within Update the order decides
 * who wins: tilt writes first, the wheel next, the keys last. The controller stays null until
 * StartRoutine finds it, and Update does nothing before then.
 */
#include "driving/input_system.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/prefs.h"
#include "platform/input/input.h"
#include "platform/kit/kit.h"
#include "platform/ui/graphics.h"

using engine::Input;
using engine::KeyCode;
namespace Mathf = engine::Mathf;

void InputSystem::Start() { StartCoroutine(StartRoutine()); }

void InputSystem::ApplyControlType(int type) {
    if (Input::SteeringScheme(type) != type) {
        engine::Debug::Log("InputSystem: no accelerometer on this machine; steering with the on-screen wheel");
        // The switch below must see the replacement scheme, or the controls shown would not match
        // the way of steering.
        type = Input::SteeringScheme(type);
    }
    switch (type) {
        case 0:
            if (sWheel) sWheel->SetActive(true);
            if (arrowKeys) arrowKeys->SetActive(false);
            sWheelControl = true;
            break;
        case 1:
            if (sWheel) sWheel->SetActive(false);
            // Neither steering flag is set here, so Update leaves steerInput to the arrow buttons
            // and any keys.
            if (arrowKeys) arrowKeys->SetActive(true);
            break;
        case 3:
            if (sWheel) sWheel->SetActive(false);
            if (arrowKeys) arrowKeys->SetActive(false);
            accelInput = true;
            break;
        default:
            break;
    }
}

engine::Routine InputSystem::StartRoutine() {
    hornComponent = GetComponent<engine::KitHorn>();
    camManager = GetComponent<engine::CameraManager>();
    ApplyControlType(engine::PlayerPrefs::GetInt("ControlType", 0));
    co_await engine::WaitForEndOfFrame{};
    controller = engine::Engine::Get().FindObjectOfType<engine::CarController>();
    controllType = InputType::Mobile;
}

// The sign is taken at the moment of the call; ToggleReversing alone does not turn round a demand
// already stored.
void InputSystem::Throttle() { motorInput = reversing ? -1.0f : 1.0f; }

void InputSystem::ThrottleRelease() {
    if (controllType == InputType::Mobile) motorInput = 0;
}

// Each call closes part of the gap to full lock: at 0.02 s a frame t is 0.2, so steerInput goes 0,
// 0.2, 0.36. Holding a button therefore takes repeated calls.
void InputSystem::Steer(bool right) {
    const float t = Mathf::Clamp01(engine::Time::deltaTime() * 10);
    steerInput = Mathf::Lerp(steerInput, right ? 1.0f : -1.0f, t);
}

void InputSystem::SteerRelease() {
    if (controllType == InputType::Mobile) steerInput = 0;
}

void InputSystem::Brake(bool state) { handBrake = state; }

void InputSystem::ShowReverse() {
    if (engine::Image* img = reverseImage.get()) img->sprite = reversing ? reverseOnSprite : reverseOffSprite;
}

void InputSystem::ToggleReversing() {
    reversing = !reversing;
    ShowReverse();
}

void InputSystem::Keys() {
    if (Input::GetKeyDown(KeyCode::R)) ToggleReversing();
    if (Input::GetKey(KeyCode::H) && hornComponent) hornComponent->HornOn();
    if ((Input::GetKeyUp(KeyCode::H) || Input::GetKeyUp(KeyCode::Space)) && hornComponent) hornComponent->HornOff();
    if (Input::GetKeyDown(KeyCode::C) && camManager) camManager->NextCamera();
}

void InputSystem::KeyboardOnly() {
    const float v = Input::GetAxis("Vertical");
    // A negative axis brakes instead of driving backwards; direction comes from `reversing` alone.
    motorInput = v > 0 ? (reversing ? -1.0f : 1.0f) : 0.0f;
    steerInput = Input::GetAxis("Horizontal");
    handBrake = Input::GetKey(KeyCode::Space) || v < 0;
    Keys();
}

void InputSystem::KeysBesideTouch() {
    const float v = Input::GetAxisRaw("Vertical");
    const float h = Input::GetAxis("Horizontal");
    const bool throttleKey = v > 0, steerKey = h != 0, brakeKey = Input::GetKey(KeyCode::Space) || v < 0;
    // On the frame a key is let go, keyThrottle_ is still true and the demand is cleared once.
    // After that neither branch runs, so a finger's value stands. Steering and brake follow the
    // same pattern.
    if (throttleKey)
        motorInput = reversing ? -1.0f : 1.0f;
    else if (keyThrottle_)
        motorInput = 0;
    if (steerKey)
        steerInput = h;
    else if (keySteer_)
        steerInput = 0;
    if (brakeKey)
        handBrake = true;
    else if (keyBrake_)
        handBrake = false;
    // Stored after the tests above, which need last frame's state.
    keyThrottle_ = throttleKey;
    // The eased axis still runs out for a few frames after the key is up; it steers until 0.
    keySteer_ = steerKey;
    keyBrake_ = brakeKey;
    Keys();
}

void InputSystem::Update() {
    engine::CarController* car = controller.get();
    if (!car) return;
    if (accelInput) {
        curAc = Input::SmoothedAcceleration(curAc, accelSmooth, engine::Time::deltaTime());
        // At the default sensibility of 10, a smoothed tilt of 0.1 already gives full lock.
        steerInput = Mathf::Clamp(curAc.x * accelSensibility, -1.0f, 1.0f);
    }
    // Overwrites steerInput every frame, so Steer has no lasting effect while the wheel is in use.
    if (sWheelControl && steeringWheel) steerInput = steeringWheel->GetClampedValue();
    if (controllType == InputType::Keyboard)
        KeyboardOnly();
    else if (Input::keyboardPresent())
        KeysBesideTouch();
    car->Move(motorInput, steerInput, handBrake);
}
