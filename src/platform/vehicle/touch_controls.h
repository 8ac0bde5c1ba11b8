// The vehicle package's on-screen controls for the player's vehicle: a steering wheel or left and
// right arrows (as the saved "ControlType" says: 0 or none the wheel, 1 the arrows, 3 tilting
// the device, which without an accelerometer falls back to the wheel), throttle and brake pedals,
// the handbrake, the horn and the camera.
//
// The pedals, arrows and handbrake are held buttons bound to the operations below; several can be
// held at once by different fingers. Each frame the demands go to PlayerVehicleControls, which
// smooths them like keys and joins them with the keyboard and pad (the stronger of the two
// wins), so the controls and a keyboard can be used together. A scripted driver (the autopilot's
// ScriptedVehicleInput) bypasses the player's controls altogether.
//
// The controls show on a machine with a touch screen, or when the saved "TouchControls" is 3
// (chosen in the settings); otherwise `panel` is hidden and nothing is sent. The settings panel
// calls ApplySettings after a change, so a choice made in the pause menu shows at once.
#pragma once

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace engine {

class SteeringWheel;

class VehicleTouchControls : public Component {
public:
    static void Reflect(Reflector<VehicleTouchControls>& r);

    Ref<GameObject> panel;  // everything shown
    Ref<SteeringWheel> steeringWheel;
    Ref<GameObject> wheelObject;
    Ref<GameObject> arrowsObject;
    float tiltSensitivity = 10;  // sideways g to steering, as the kit's input
    float tiltSmoothing = 0.5f;  // seconds

    void GasDown() { gas_ = true; }
    void GasUp() { gas_ = false; }
    void BrakeDown() { brake_ = true; }
    void BrakeUp() { brake_ = false; }
    void HandbrakeDown() { handbrake_ = true; }
    void HandbrakeUp() { handbrake_ = false; }
    void LeftDown() { left_ = true; }
    void LeftUp() { left_ = false; }
    void RightDown() { right_ = true; }
    void RightUp() { right_ = false; }
    // Sounds the active vehicle's horn.
    void Horn();
    // The active vehicle camera's next mode.
    void NextCamera();

    // Shows or hides the controls and picks the steering scheme from the saved keys (at Start,
    // and again after the settings change them); hiding lets go of everything held.
    void ApplySettings();

    bool shown() const { return shown_; }
    // The demands of this frame, as sent.
    float throttle() const;
    float steer() const;

    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    bool gas_ = false, brake_ = false, handbrake_ = false, left_ = false, right_ = false;
    bool shown_ = false;
    bool tilt_ = false;
    Vector3 tiltFiltered_;
};

}  // namespace engine
