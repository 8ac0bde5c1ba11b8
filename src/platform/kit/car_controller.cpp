/*
 * Turns stored driving demands into motor torque, brake torque and steering angle on wheel
 * colliders. Move clamps and keeps the demands, FixedUpdate applies them in each physics step, and
 * Update copies collider poses to the visible wheels. Whichever update runs first fills an empty
 * wheel list.
 */
#include "platform/kit/car_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace engine {

void CarController::Awake() {
    body_ = GetComponent<Rigidbody>();
    if (!body_) Debug::LogError("CarController on '" + name() + "' has no Rigidbody on its object; it cannot drive");
}

void CarController::FindWheels() {
    for (WheelCollider* wc : GetComponentsInChildren<WheelCollider>(true)) {
        float z = transform().InverseTransformPoint(wc->transform().position()).z;
        // Found wheels get no model, so Update leaves them alone; one exactly at z = 0 drives.
        wheels.push_back(KitWheel{wc, nullptr, z > 0, z <= 0});
    }
}

void CarController::Move(float throttle, float steer, bool handbrake) {
    throttle_ = std::clamp(throttle, -1.0f, 1.0f);
    steer_ = std::clamp(steer, -1.0f, 1.0f);
    handbrake_ = handbrake;
}

float CarController::currentSpeed() const {
    Rigidbody* rb = body_.get();
    // The factor 3.6 turns m/s into km/h: 10 m/s reads 36.
    return rb ? Vector3::Dot(rb->velocity(), transform().forward()) * 3.6f : 0.0f;
}

void CarController::FixedUpdate() {
    if (!body_) return;
    if (wheels.empty()) FindWheels();
    int driven = 0;
    for (const KitWheel& w : wheels) driven += w.collider && w.drive ? 1 : 0;
    // Full torque up to nine tenths of the top speed in the direction driven, none at it.
    const float along = throttle_ >= 0 ? currentSpeed() : -currentSpeed();
    // Rolling against the throttle counts as 0, giving full torque; a maxSpeed of 0 gives none.
    const float ratio = maxSpeed > 0 ? std::max(along, 0.0f) / maxSpeed : 1.0f;
    // With maxSpeed 90, torque is full to 81 km/h, half at 85.5 and zero at 90.
    const float curve = ratio < 0.9f ? 1.0f : Mathf::Clamp01((1 - ratio) / 0.1f);
    // Two driven wheels at full throttle get 7200 / 2 = 3600 each.
    const float perWheel = driven ? enginePower * throttle_ * curve / driven : 0.0f;
    for (const KitWheel& w : wheels) {
        WheelCollider* wc = w.collider.get();
        if (!wc) continue;
        wc->motorTorque = handbrake_ || !w.drive ? 0.0f : perWheel;
        wc->brakeTorque = handbrake_ ? brakePower : (throttle_ == 0 ? coastBrake : 0.0f);
        if (w.steer) wc->steerAngle = steer_ * maxSteerAngle;
    }
}

void CarController::Update() {
    if (wheels.empty()) FindWheels();
    for (const KitWheel& w : wheels)
        if (w.model && w.collider) {
            Vector3 p;
            Quaternion q;
            w.collider->GetWorldPose(p, q);
            w.model->SetPositionAndRotation(p, q);
        }
}

}  // namespace engine
