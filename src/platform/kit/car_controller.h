// The vehicle template kit's controller: a vehicle on the same wheel physics as the driving
// scene's, driven by Move(throttle, steer, handbrake) once a frame from its input component.
//
// Move only stores the demands; the next physics steps act on them. Throttle -1…1 drives
// forwards or backwards (the kit's input component sends -1 while reverse is selected); steer
// -1…1 turns the steering wheels up to maxSteerAngle; the handbrake brakes every wheel with
// brakePower and cuts the engine. enginePower, maxSpeed and brakePower are plain fields that the
// kit's upgrades write at any time; every step reads them.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/transform.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"

namespace engine {

struct KitWheel {
    static void Reflect(Reflector<KitWheel>& r);
    Ref<WheelCollider> collider;
    Ref<Transform> model;  // the visible wheel
    bool steer = false;
    bool drive = false;
};

class CarController : public Component {
public:
    static void Reflect(Reflector<CarController>& r);

    // Left empty, every WheelCollider below the car is used: those ahead of the middle steer,
    // those behind drive.
    std::vector<KitWheel> wheels;
    float enginePower = 7200;  // N·m of motor torque at full throttle, shared by the driven wheels
    float maxSpeed = 90;       // km/h, either way
    float brakePower = 8000;   // N·m per wheel under the handbrake
    float maxSteerAngle = 30;  // degrees
    float coastBrake = 150;    // N·m per wheel with no throttle: rolling resistance

    void Move(float throttle, float steer, bool handbrake);
    float throttle() const { return throttle_; }
    float steer() const { return steer_; }
    bool handbrake() const { return handbrake_; }
    // Signed speed along the car's forward axis, km/h.
    float currentSpeed() const;
    Rigidbody* rigidbody() const { return body_.get(); }

    void Awake() override;
    void FixedUpdate() override;
    void Update() override;

private:
    void FindWheels();

    Ref<Rigidbody> body_;
    float throttle_ = 0, steer_ = 0;
    bool handbrake_ = false;
};

}  // namespace engine
