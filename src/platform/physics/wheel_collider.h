// A wheel: a suspension ray cast from the wheel's object down along the body's up axis, with a
// tyre that drives, brakes and steers the body it belongs to (a raycast vehicle in Bullet).
//
// The wheel's object (plus `center`) is the top of the suspension travel: the wheel centre
// hangs up to `suspensionDistance` below it. Its axle is the body's right axis, its rolling
// direction the body's forward axis turned by `steerAngle`. Motor and brake torques, the steer
// angle and the suspension values are read at every step, so they can be changed at any time.
// Trigger volumes never hold a wheel up; the wheels of a body never touch that body. A wheel
// that belongs to no rigid body does nothing.
#pragma once

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/physics/collider.h"

namespace engine {

struct WheelHit {
    Ref<Collider> collider;  // what the wheel stands on
    Vector3 point;
    Vector3 normal;
    Vector3 forwardDir;   // rolling direction on the ground
    Vector3 sidewaysDir;  // axle direction on the ground, to the wheel's right
    float force = 0;      // suspension force, N
    // Dimensionless slips. Sideways: the contact's sideways sliding speed over its rolling speed
    // (at least 1 m/s), signed towards sidewaysDir; about 0 while the tyre grips. Forward: how
    // far the tyre is past its grip along the rolling direction, 0 while it grips, positive
    // while driving (spin), negative while braking (lock), at most 1 in size.
    float forwardSlip = 0;
    float sidewaysSlip = 0;
};

class WheelCollider : public Collider {
public:
    static void Reflect(Reflector<WheelCollider>& r);

    float radius = 0.5f;
    float suspensionDistance = 0.3f;  // travel, m
    float suspensionSpring = 35000;   // N/m
    float suspensionDamper = 4500;    // N·s/m
    // Tyre grip: the friction coefficient of the contact patch.
    float friction = 1.0f;
    // How much of the sideways tyre force rolls the body (0 = none, 1 = physical).
    float rollInfluence = 0.1f;

    float motorTorque = 0;  // N·m, positive drives forwards
    float brakeTorque = 0;  // N·m, >= 0; while above 0 the wheel brakes and the motor is cut
    float steerAngle = 0;   // degrees, positive turns right

    bool isGrounded() const { return scripted_ ? scriptedGrounded_ : grounded_; }
    // False while airborne.
    bool GetGroundHit(WheelHit& hit) const;
    // A scripted ground contact (tests, replays): until ClearScriptedContact, isGrounded and
    // GetGroundHit report this contact (or, with `grounded` false, none) instead of the
    // simulation's. The physics itself goes on with the real one.
    void SetScriptedContact(const WheelHit& hit, bool grounded = true);
    void ClearScriptedContact() { scripted_ = false; }
    // Centre and orientation of the tyre, with steering and rolling, for the visible wheel.
    void GetWorldPose(Vector3& position, Quaternion& rotation) const;
    float rpm() const { return rpm_; }

protected:
    // A wheel has no shape of its own: it stays out of compounds and trigger overlaps.
    void Describe(physics_detail::ShapeParams& out) const override;

private:
    friend struct physics_detail::WorldImpl;

    bool grounded_ = false;
    WheelHit hit_;
    bool scripted_ = false, scriptedGrounded_ = false;
    WheelHit scriptedHit_;
    Vector3 worldPosition_;
    Quaternion worldRotation_;
    bool poseKnown_ = false;
    float rpm_ = 0;
    float spinDegrees_ = 0;
};

}  // namespace engine
