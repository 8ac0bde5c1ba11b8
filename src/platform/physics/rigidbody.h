// A rigid body: gives its object and the colliders below it mass, velocity and gravity.
//
// The body is built from its colliders at the next physics step after it is enabled (or on
// the first read that needs it), and removed when it is disabled; its colliders then fall back
// to the next body above them, or become static. Its properties take effect at once, also
// while it is not yet built. Setting the transform of a body is a teleport: the body goes
// there at the next step with its velocities cleared (MovePosition moves a kinematic body
// smoothly instead). Units: metres, kilograms, seconds; angular velocity in degrees per second
// (the engine's angle unit).
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace engine {

class Collider;

namespace physics_detail {
struct BodyEntry;
struct WorldImpl;
}  // namespace physics_detail

enum class ForceMode {
    Force,           // N, spread over the step
    Acceleration,    // m/s², spread over the step, whatever the mass
    Impulse,         // N·s, at once
    VelocityChange,  // m/s, at once, whatever the mass
};

class Rigidbody : public Component {
public:
    // Interpolate shows the body between its last two steps, for smooth motion at frame rates
    // other than the step rate: from the frame's LateUpdate on (and in rendering) the transform
    // lags the body by up to one step; Update still sees the last step's pose.
    enum class Interpolation { None, Interpolate };

    static void Reflect(Reflector<Rigidbody>& r);

    float mass() const { return mass_; }
    void SetMass(float kg);
    // A kinematic body is frozen against forces and gravity: it stays where its transform
    // (or MovePosition) puts it and pushes dynamic bodies without being pushed. Switching
    // back makes it dynamic again from rest.
    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool kinematic);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool use);
    // Linear and angular drag, per second (0 = none).
    float drag() const { return drag_; }
    void SetDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float drag);
    bool freezeRotation() const { return freezeRotation_; }
    void SetFreezeRotation(bool freeze);
    Interpolation interpolation() const { return interpolation_; }
    void SetInterpolation(Interpolation mode) { interpolation_ = mode; }
    // In the object's local space, relative to its origin; the default is the origin itself.
    Vector3 centerOfMass() const { return centerOfMass_; }
    void SetCenterOfMass(const Vector3& local);
    Vector3 worldCenterOfMass() const;

    Vector3 velocity() const;
    void SetVelocity(const Vector3& v);
    Vector3 angularVelocity() const;  // degrees per second, world axes
    void SetAngularVelocity(const Vector3& degreesPerSecond);
    // Velocity of the body at a world point.
    Vector3 GetPointVelocity(const Vector3& worldPoint) const;

    // The body's own pose (the transform may show an interpolated one).
    Vector3 position() const;
    Quaternion rotation() const;

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vector3& localForce, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& worldPoint, ForceMode mode = ForceMode::Force);
    // Kinematic bodies: moves there during the next step, so that bodies in the way are pushed.
    // Dynamic bodies: a teleport, like setting the transform.
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);

    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    // The strongest contact of the last step: the total impulse (N·s) the body took from one
    // other collider, and that collider. Zero and null without contact.
    float lastContactImpulse() const { return lastContactImpulse_; }
    Collider* lastContactCollider() const { return lastContactCollider_.get(); }

    void OnEnable() override;
    void OnDisable() override;
    ~Rigidbody() override;

private:
    friend struct physics_detail::WorldImpl;

    physics_detail::BodyEntry* Built() const;  // builds pending work; null without a world

    float mass_ = 1;
    bool isKinematic_ = false;
    bool useGravity_ = true;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    bool freezeRotation_ = false;
    Interpolation interpolation_ = Interpolation::None;
    Vector3 centerOfMass_;

    // Velocities set before the body exists, applied when it is built.
    Vector3 pendingVelocity_;
    Vector3 pendingAngularVelocity_;
    float lastContactImpulse_ = 0;
    Ref<Collider> lastContactCollider_;
    physics_detail::BodyEntry* entry_ = nullptr;
};

}  // namespace engine

ENGINE_ENUM(engine::Rigidbody::Interpolation, {"None", engine::Rigidbody::Interpolation::None},
            {"Interpolate", engine::Rigidbody::Interpolation::Interpolate});
