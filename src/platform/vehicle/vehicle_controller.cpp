/*
 * Turns a driver's demands into motor torque, brake torque and steering angles on the wheel
 * colliders, and keeps engine, fuel and damage state. Per frame, Update advances the player's
 * controls and moves the wheel models; the physics itself is driven from FixedUpdate. That step
 * settles repairs, hits, engine start-up and an empty tank first, then picks and clamps the
 * inputs, and hands them to ApplyDrive, which finishes with UseFuel. Wheels are looked up lazily,
 * and steering geometry is measured from them when first needed.
 */
#include "platform/vehicle/vehicle_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/vehicle/vehicle_scene_manager.h"

namespace engine {

namespace {
constexpr float kGravity = 9.81f;
constexpr float kKmh = 3.6f;
}  // namespace

void VehicleController::Awake() {
    body_ = GetComponent<Rigidbody>();
    if (!body_) Debug::LogError("VehicleController on '" + name() + "' has no Rigidbody on its object; it cannot drive");
    fuel = std::clamp(fuel, 0.0f, fuelCapacity);
    VehicleSceneManager::SetActivePlayerVehicle(this);
}

void VehicleController::OnDestroy() {
    // Clears the slot just when it still holds this vehicle, so destroying an old one does not
    // drop another that has since become active.
    if (VehicleSceneManager::activePlayerVehicle() == this) VehicleSceneManager::SetActivePlayerVehicle(nullptr);
}

void VehicleController::StartEngine() {
    if (engineRunning || startUpLeft_ > 0 || fuel <= 0) return;
    // The floor matters for a start-up time of zero: a count of 0 means "not starting", so a tiny
    // positive value lets the next physics step complete the start.
    startUpLeft_ = std::max(engineStartUpTime, 1e-4f);
}

void VehicleController::StartEngineInstantly() {
    if (fuel <= 0) return;
    startUpLeft_ = 0;
    engineRunning = true;
}

void VehicleController::StopEngine() {
    engineRunning = false;
    startUpLeft_ = 0;
}

void VehicleController::Repair() {
    damage = 0;
    repaired = true;
    repairNow = false;
}

float VehicleController::speed() const {
    Rigidbody* rb = body_.get();
    return rb ? Vector3::Dot(rb->velocity(), transform().forward()) * kKmh : 0.0f;
}

void VehicleController::FindWheels() {
    // Wheels added after Awake (a vehicle built in code) are found once they exist.
    for (WheelCollider* wc : GetComponentsInChildren<WheelCollider>(true)) {
        // Position along the vehicle's own axis decides the role; a wheel exactly at z = 0 counts
        // as a rear one.
        float z = transform().InverseTransformPoint(wc->transform().position()).z;
        wheels.push_back(VehicleWheel{wc, nullptr, z > 0, z <= 0, z <= 0});
    }
    // Zero marks the geometry as unmeasured, so ApplyDrive works it out again for the new wheels.
    wheelbase_ = 0;
}

void VehicleController::Update() {
    if (wheels.empty()) FindWheels();
    auto* script = GetComponent<ScriptedVehicleInput>();
    if (canControl && usePlayerInput && !(script && script->isActiveAndEnabled()))
        controls.Update(Time::deltaTime());
    else
        controls.Reset();
    for (const VehicleWheel& w : wheels)
        if (w.model && w.collider) {
            Vector3 p;
            Quaternion q;
            w.collider->GetWorldPose(p, q);
            w.model->SetPositionAndRotation(p, q);
        }
}

void VehicleController::FixedUpdate() {
    Rigidbody* rb = body_.get();
    if (!rb) return;
    if (wheels.empty()) FindWheels();
    const float dt = Time::fixedDeltaTime();
    if (repairNow) Repair();
    // Runs after the repair, so a hard hit in the same step still leaves the vehicle damaged.
    TakeHits();
    if (startUpLeft_ > 0) {
        startUpLeft_ -= dt;
        if (startUpLeft_ <= 0) {
            startUpLeft_ = 0;
            engineRunning = true;
        }
    }
    // Checked after the start-up count and before driving, so an engine that has just started, or
    // was switched on by game code, gives no torque on an empty tank.
    if (fuel <= 0) {
        fuel = 0;
        StopEngine();
    }

    VehicleInputs in;
    if (canControl) {
        auto* script = GetComponent<ScriptedVehicleInput>();
        if (script && script->isActiveAndEnabled()) in = script->Read();
        else if (usePlayerInput) in = controls.current();
    }
    in.throttle = std::clamp(in.throttle, -1.0f, 1.0f);
    in.steer = std::clamp(in.steer, -1.0f, 1.0f);
    in.brake = Mathf::Clamp01(in.brake);
    // The game's handbrake (a trigger pulling it) holds whatever the driver does.
    in.handbrake = std::max(Mathf::Clamp01(in.handbrake), Mathf::Clamp01(handbrakeInput));
    applied_ = in;
    ApplyDrive(in, dt);
}

void VehicleController::ApplyDrive(const VehicleInputs& in, float dt) {
    Rigidbody& rb = *body_;
    if (wheelbase_ <= 0 && !wheels.empty()) {
        float front = 0, rear = 0, widest = 0;
        int nf = 0, nr = 0;
        for (const VehicleWheel& w : wheels) {
            if (!w.collider) continue;
            Vector3 local = transform().InverseTransformPoint(w.collider->transform().position());
            (local.z > 0 ? front : rear) += local.z;
            ++(local.z > 0 ? nf : nr);
            widest = std::max(widest, std::fabs(local.x));
        }
        // Mean front position minus mean rear position: axles at 3.1 and -2.85 give 5.95 m. With
        // wheels at one end only it stays 0, and all steered wheels take the same angle.
        wheelbase_ = nf && nr ? front / nf - rear / nr : 0.0f;
        track_ = widest * 2;
    }
    Vector3 forward = transform().forward();
    Vector3 velocity = rb.velocity();
    const float v = Vector3::Dot(velocity, forward);  // m/s along the vehicle

    // An automatic gearbox: against the direction of travel the pedal brakes, and reverses
    // once the vehicle (nearly) stands.
    float drive = 0, brake = in.brake;
    if (in.throttle > 0) {
        if (v < -0.5f) brake = std::max(brake, in.throttle);
        else drive = in.throttle;
    } else if (in.throttle < 0) {
        if (v > 0.5f) brake = std::max(brake, -in.throttle);
        else drive = in.throttle;
    }
    // Comes after the pedal has been sorted into drive or brake, so pressing against the motion
    // still brakes with the engine off.
    if (!engineRunning) drive = 0;

    const float limit = (drive >= 0 ? maxSpeed : maxReverseSpeed) / kKmh;
    const float along = drive >= 0 ? v : -v;  // speed in the driven direction
    const float ratio = limit > 0 ? std::max(along, 0.0f) / limit : 1.0f;
    // Full torque up to 90 % of the limit, then a straight fade to none: at a limit of 70 km/h,
    // 66.5 km/h is a ratio of 0.95 and leaves half.
    const float curve = ratio < 0.9f ? 1.0f : Mathf::Clamp01((1 - ratio) / 0.1f);
    const float torque = maxMotorTorque * drive * curve * (1 - 0.5f * Mathf::Clamp01(damage));
    const bool coasting = drive == 0 && brake == 0;

    const float speedRatio = Mathf::Clamp01(std::fabs(v) / (maxSpeed / kKmh));
    const float steerAngle = Mathf::Lerp(maxSteerAngle, highSpeedSteerAngle, speedRatio) * in.steer;
    // Ackermann: the inner wheel turns more, so that both roll round the same centre.
    float inner = steerAngle, outer = steerAngle;
    if (wheelbase_ > 0 && std::fabs(steerAngle) > 0.1f) {
        float radius = wheelbase_ / std::tan(std::fabs(steerAngle) * Mathf::Deg2Rad);
        float sign = steerAngle > 0 ? 1.0f : -1.0f;
        // For 38° with a 5.95 m wheelbase and 2.1 m track, the radius is about 7.6 m, giving
        // roughly 42° inside and 34.5° outside. The 0.1 m floor keeps the divisor positive in very
        // tight turns.
        inner = sign * std::atan(wheelbase_ / std::max(radius - track_ / 2, 0.1f)) * Mathf::Rad2Deg;
        outer = sign * std::atan(wheelbase_ / (radius + track_ / 2)) * Mathf::Rad2Deg;
    }

    // Rolling resistance acts through the wheels as a little brake, which Bullet never lets
    // push backwards: a standing vehicle stays put and a coasting one rolls to a clean stop.
    int wheelCount = 0;
    for (const VehicleWheel& w : wheels) wheelCount += w.collider ? 1 : 0;
    const float rolling = wheelCount ? rollingResistance * rb.mass() * kGravity / wheelCount : 0.0f;

    for (const VehicleWheel& w : wheels) {
        WheelCollider* wc = w.collider.get();
        if (!wc) continue;
        float motor = w.drive ? torque : 0.0f;
        float bt = brakeTorque * brake;
        const float resist = rolling * wc->radius;
        // Torque above the resistance is reduced by it; anything weaker is dropped and the
        // resistance becomes a minimum brake.
        if (std::fabs(motor) > resist) {
            motor -= motor > 0 ? resist : -resist;
        } else {
            motor = 0;
            bt = std::max(bt, resist);
        }
        wc->motorTorque = motor;
        if (w.handbrake) bt = std::max(bt, handbrakeTorque * in.handbrake);
        // Brake demands combine by maximum, not by sum, so the strongest one sets the wheel's
        // torque.
        if (coasting && engineRunning && w.drive && std::fabs(v) > 0.3f) bt = std::max(bt, engineBrakeTorque);
        wc->brakeTorque = bt;
        if (w.steer) {
            float x = transform().InverseTransformPoint(wc->transform().position()).x;
            bool onInside = (steerAngle > 0) == (x > 0);
            wc->steerAngle = onInside ? inner : outer;
        }
    }

    // Air drag, against the motion over the ground.
    Vector3 flat(velocity.x, 0, velocity.z);
    float s = flat.magnitude();
    // The vector already has length s, so multiplying by s makes the force grow with the square:
    // 3.5 at 10 m/s gives 350 N.
    if (s > 1e-3f) rb.AddForce(flat * (-airDrag * s));
    UseFuel(drive, dt);
}

void VehicleController::UseFuel(float drive, float dt) {
    if (!engineRunning) {
        engineRpm_ = 0;
        return;
    }
    const float speedRatio = Mathf::Clamp01(std::fabs(speed()) / std::max(maxSpeed, 1.0f));
    const float t = std::fabs(drive);
    // Half throttle at half of top speed gives 0.125 + 0.375 = 0.5, which is 1400 rpm between 600
    // and 2200.
    const float rpmFraction = Mathf::Clamp01(0.25f * t + 0.75f * speedRatio);
    engineRpm_ = idleRpm + (maxRpm - idleRpm) * rpmFraction;
    // Idling burns a twentieth; the rest grows with the throttle and the engine's speed.
    const float rate = fuelConsumption * (0.05f + 0.95f * t * (0.3f + 0.7f * rpmFraction));
    fuel -= rate * dt;
    if (fuel <= 0) {
        fuel = 0;
        StopEngine();
    }
}

void VehicleController::TakeHits() {
    Rigidbody& rb = *body_;
    // Impulse over mass is a change of speed in m/s, so the threshold means the same for light and
    // heavy vehicles.
    const float speedChange = rb.lastContactImpulse() / std::max(rb.mass(), 1.0f);
    if (speedChange <= hardHitSpeed) return;
    repaired = false;
    // Hits add up to a ceiling of 1. With the threshold at 2, a 5 m/s change adds 0.1 + 0.04 * 3 =
    // 0.22.
    damage = std::min(1.0f, damage + 0.1f + 0.04f * (speedChange - hardHitSpeed));
}

}  // namespace engine
