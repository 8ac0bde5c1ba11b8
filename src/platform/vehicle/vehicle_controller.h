// The driving-scene vehicle: engine, automatic drive, brakes, steering, fuel and damage on top
// of the rigid body and wheel colliders of its object, driven by the player's controls (or a
// ScriptedVehicleInput on the same object).
//
// What game code uses: `canControl` (while false the vehicle ignores its driver), StartEngine
// (a normal start-up of `engineStartUpTime`), StartEngineInstantly, StopEngine, `engineRunning`
// (writable: setting it true runs the engine at once), `fuel` and `fuelCapacity`, `repaired`
// and `repairNow` (set it and the vehicle is restored at its next physics step),
// `handbrakeInput` and rigidbody().
//
// Bus handling. The defaults are the city bus of the handling test scene
// (assets/scenes/test_bus_handling.json), tuned there; bench_bus_handling prints the figures:
//
//   body              12 m × 2.55 m × 2.7 m box, 12 000 kg, centre of mass 0.9 m above the
//                     road and 0.4 m behind the middle, 0.35 m ground clearance
//   wheels            radius 0.5 m; axles 3.1 m ahead and 2.85 m behind the middle
//                     (wheelbase 5.95 m), track 2.1 m; springs 350 kN/m with 0.3 m travel
//                     (0.07–0.1 m of sag at rest), dampers 26 kN·s/m, grip 1.0, roll influence
//                     0.2 (under 1° of roll in a lane change at 65 km/h)
//   drive             rear wheels, maxMotorTorque 3600 N·m each: about 1.2 m/s² from rest,
//                     0–50 km/h in 13 s; full torque up to 90 % of the speed limit, none at
//                     it: top speed 69 km/h forwards, 15 km/h in reverse
//   brakes            8000 N·m per wheel at full brake: 50 km/h to rest in 18 m (2.6 s);
//                     handbrake 12 000 N·m on the rear wheels; 600 N·m per driven wheel of
//                     engine braking while coasting in gear
//   resistance        rolling 1.2 % of the weight, applied as a light brake on every wheel so
//                     that it never pushes; air drag 3.5 N/(m/s)²: coasting from top speed to
//                     30 km/h takes about 35 s
//   steering          38° of lock at walking pace (19 m across the circle the bus's middle
//                     drives, about 23 m kerb to kerb), narrowing to 7° at top speed, with
//                     Ackermann geometry; the player's wheel turns at 1.6 units a second
//                     (full lock in about 0.6 s) and returns at 3; throttle rises at 2 and
//                     falls at 4 units a second
//   parking           no creeping: with the engine running and nothing pressed the bus stays
//                     where it stands; a third of the throttle reaches walking pace in about
//                     6 s, and the brake stops it from there within 0.2 m (rolling out
//                     without the brake takes about 4 m)
//   fuel              60 l tank; 0.1 l/s at full throttle and full engine speed, 5 % of that
//                     at idle (0.3 l/min); about 5.5 l/min flat out
//   damage            a contact that changes the bus's speed by more than 2 m/s in one step
//                     is a hard hit: `repaired` turns false and `damage` (0–1) grows; damage
//                     costs up to half the engine's torque until repaired
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/transform.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/vehicle/vehicle_input.h"

namespace engine {

struct VehicleWheel {
    static void Reflect(Reflector<VehicleWheel>& r);
    Ref<WheelCollider> collider;
    Ref<Transform> model;  // the visible wheel, placed on the physics wheel every frame
    bool steer = false;
    bool drive = false;
    bool handbrake = false;
};

class VehicleController : public Component {
public:
    static void Reflect(Reflector<VehicleController>& r);

    // Wheels; left empty, every WheelCollider below the vehicle is used, those ahead of the
    // middle steering, those behind driving and holding the handbrake.
    std::vector<VehicleWheel> wheels;

    // --- tuning (see the table above) ---
    float maxMotorTorque = 3600;   // N·m per driven wheel
    float maxSpeed = 70;           // km/h
    float maxReverseSpeed = 15;    // km/h
    float brakeTorque = 8000;      // N·m per wheel
    float handbrakeTorque = 12000; // N·m per handbrake wheel
    float engineBrakeTorque = 600; // N·m per driven wheel while coasting with the engine running
    float rollingResistance = 0.012f;  // share of the weight
    float airDrag = 3.5f;              // N per (m/s)²
    float maxSteerAngle = 38;          // degrees, at walking pace
    float highSpeedSteerAngle = 7;     // degrees, at maxSpeed
    float engineStartUpTime = 1;       // seconds of a normal start
    float idleRpm = 600, maxRpm = 2200;
    float fuelCapacity = 60;       // litres
    float fuelConsumption = 0.1f;  // litres a second at full throttle and full engine speed
    float hardHitSpeed = 2;        // m/s of speed change in one step that damages
    bool usePlayerInput = true;    // read the player's devices (when no script drives it)
    PlayerVehicleControls controls;

    // --- state ---
    bool canControl = true;
    bool engineRunning = false;
    float fuel = 60;
    bool repaired = true;
    bool repairNow = false;
    float damage = 0;          // 0 = as new, 1 = wrecked
    float handbrakeInput = 0;  // 0…1, set by game code; the driver's handbrake adds to it

    void StartEngine();
    void StartEngineInstantly();
    void StopEngine();
    bool engineStarting() const { return startUpLeft_ > 0; }
    // Restores the vehicle now (what repairNow does at the next step).
    void Repair();

    Rigidbody* rigidbody() const { return body_.get(); }
    // Signed speed along the vehicle's forward axis, km/h.
    float speed() const;
    float engineRpm() const { return engineRpm_; }
    // The demands that drove the last physics step, after the control flag and smoothing.
    const VehicleInputs& inputs() const { return applied_; }

    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    void FixedUpdate() override;

private:
    void FindWheels();
    void ApplyDrive(const VehicleInputs& in, float dt);
    void UseFuel(float drive, float dt);
    void TakeHits();

    Ref<Rigidbody> body_;
    float startUpLeft_ = 0;
    float engineRpm_ = 0;
    VehicleInputs applied_;
    float wheelbase_ = 0, track_ = 0;  // for Ackermann steering, from the wheel layout
};

}  // namespace engine
