/*
 * Turns held buttons, the on-screen wheel or the device's tilt into one VehicleInputs a frame. The
 * button operations only set flags, which Update reads through throttle() and steer().
 * ApplySettings chooses the steering source and visibility.
 */
#include "platform/vehicle/touch_controls.h"

#include "platform/core/engine.h"
#include "platform/core/prefs.h"
#include "platform/input/input.h"
#include "platform/kit/kit.h"
#include "platform/vehicle/vehicle_audio.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_scene_manager.h"

namespace engine {

void VehicleTouchControls::Start() { ApplySettings(); }

void VehicleTouchControls::ApplySettings() {
    shown_ = Input::touchScreenPresent() || PlayerPrefs::GetInt("TouchControls", 0) == 3;
    if (!shown_) gas_ = brake_ = handbrake_ = left_ = right_ = false;
    if (panel) panel->SetActive(shown_);
    const int scheme = Input::SteeringScheme(PlayerPrefs::GetInt("ControlType", 0));
    tilt_ = scheme == 3;
    if (wheelObject) wheelObject->SetActive(scheme == 0);
    if (arrowsObject) arrowsObject->SetActive(scheme == 1);
}

float VehicleTouchControls::throttle() const {
    if (!shown_) return 0;
    // Gas wins when both pedals are held.
    return gas_ ? 1.0f : (brake_ ? -1.0f : 0.0f);
}

// Tilt comes first, then a single held arrow, then the wheel. Both arrows together cancel out. At
// sensitivity 10, a filtered x of 0.05 steers 0.5, and 0.1 or more steers fully.
float VehicleTouchControls::steer() const {
    if (!shown_) return 0;
    if (tilt_) return Mathf::Clamp(tiltFiltered_.x * tiltSensitivity, -1.0f, 1.0f);
    if (left_ != right_) return right_ ? 1.0f : -1.0f;
    if (wheelObject && wheelObject->activeInHierarchy() && steeringWheel) return steeringWheel->GetClampedValue();
    return 0;
}

void VehicleTouchControls::Update() {
    // Must run before steer(), which reads the filtered value.
    if (tilt_) tiltFiltered_ = Input::SmoothedAcceleration(tiltFiltered_, tiltSmoothing, Time::deltaTime());
    VehicleInputs in;
    in.throttle = throttle();
    in.steer = steer();
    in.handbrake = shown_ && handbrake_ ? 1.0f : 0.0f;
    PlayerVehicleControls::SetOnScreen(in);
}

void VehicleTouchControls::OnDisable() {
    gas_ = brake_ = handbrake_ = left_ = right_ = false;
    // Update no longer runs once disabled, so the last demand is cleared here.
    PlayerVehicleControls::SetOnScreen({});
}

void VehicleTouchControls::Horn() {
    VehicleController* v = VehicleSceneManager::activePlayerVehicle();
    if (!v) return;
    // The kit's horn takes precedence, so only one of the two is asked to sound.
    if (auto* kit = v->GetComponent<KitHorn>()) {
        kit->Horn();
        return;
    }
    if (auto* audio = v->GetComponent<VehicleAudio>()) audio->Horn();
}

void VehicleTouchControls::NextCamera() {
    if (VehicleCamera* c = VehicleSceneManager::activePlayerCamera()) c->NextMode();
}

}  // namespace engine
