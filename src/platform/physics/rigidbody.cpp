/*
 * Passes script-side settings, forces and queries on to the body that the physics world keeps
 * behind `entry_`. Setters store their value first and, if a body is already built, have the world
 * apply it; otherwise the stored value is read when the body is built. Reads and forces go through
 * Built(), which flushes pending construction and yields null when there is no body. Reads then
 * fall back to the transform or to the pending velocities, while forces are dropped. Angles are
 * degrees on this side and radians inside Bullet.
 */
#include "platform/physics/rigidbody.h"

#include "platform/core/transform.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/physics_world.h"

namespace engine {

using physics_detail::FromBt;
using physics_detail::ToBt;

namespace {
physics_detail::WorldImpl* World() {
    PhysicsWorld* w = PhysicsWorld::current();
    return w ? &w->impl() : nullptr;
}
}  // namespace

Rigidbody::~Rigidbody() {
    if (entry_)
        if (auto* w = World()) w->RemoveBody(*this);
}

void Rigidbody::OnEnable() {
    if (auto* w = World()) w->AddBody(*this);
}

void Rigidbody::OnDisable() {
    if (entry_)
        if (auto* w = World()) w->RemoveBody(*this);
}

// Flush can build, rebuild or drop the body, so `entry_` is tested again afterwards instead of
// being reused from before. A component that is not registered returns null without causing any
// build.
physics_detail::BodyEntry* Rigidbody::Built() const {
    if (!entry_) return nullptr;
    if (auto* w = World()) w->Flush();
    return entry_ && entry_->body ? entry_ : nullptr;
}

void Rigidbody::SetMass(float kg) {
    mass_ = kg;
    if (entry_ && entry_->body)
        if (auto* w = World()) w->ApplyMassProps(*entry_);
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    // ApplyMode takes the body out of the world and puts it back, so a call that changes nothing
    // stops here.
    if (isKinematic_ == kinematic) return;
    isKinematic_ = kinematic;
    if (entry_ && entry_->body)
        if (auto* w = World()) w->ApplyMode(*entry_);
}

void Rigidbody::SetUseGravity(bool use) {
    if (useGravity_ == use) return;
    useGravity_ = use;
    if (entry_ && entry_->body)
        if (auto* w = World()) w->ApplyMode(*entry_);
}

void Rigidbody::SetDrag(float drag) {
    drag_ = drag;
    // Drag goes through ApplyMassProps because that is where the damping factors are computed.
    if (entry_ && entry_->body)
        if (auto* w = World()) w->ApplyMassProps(*entry_);
}

void Rigidbody::SetAngularDrag(float drag) {
    angularDrag_ = drag;
    if (entry_ && entry_->body)
        if (auto* w = World()) w->ApplyMassProps(*entry_);
}

void Rigidbody::SetFreezeRotation(bool freeze) {
    freezeRotation_ = freeze;
    if (entry_ && entry_->body) {
        if (auto* w = World()) w->ApplyMassProps(*entry_);
        // The zero angular factor only stops new spin from being added; spin the body already has
        // would carry on without this.
        if (freeze) entry_->body->setAngularVelocity(btVector3(0, 0, 0));
    }
}

void Rigidbody::SetCenterOfMass(const Vector3& local) {
    centerOfMass_ = local;
    // The compound is laid out around the centre of mass, so it is rebuilt.
    if (entry_) {
        entry_->dirty = true;
        if (auto* w = World()) w->pending = true;
    }
}

Vector3 Rigidbody::worldCenterOfMass() const {
    if (auto* b = Built()) return FromBt(b->body->getCenterOfMassPosition());
    return transform().TransformPoint(centerOfMass_);
}

Vector3 Rigidbody::velocity() const {
    if (auto* b = Built()) return FromBt(b->body->getLinearVelocity());
    return pendingVelocity_;
}

void Rigidbody::SetVelocity(const Vector3& v) {
    if (auto* b = Built()) {
        // The value is dropped here, not kept for a later switch to dynamic.
        if (isKinematic_) return;
        b->body->setLinearVelocity(ToBt(v));
        b->body->activate(true);
    } else {
        pendingVelocity_ = v;
    }
}

Vector3 Rigidbody::angularVelocity() const {
    if (auto* b = Built()) return FromBt(b->body->getAngularVelocity()) * Mathf::Rad2Deg;
    return pendingAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& degreesPerSecond) {
    if (auto* b = Built()) {
        if (isKinematic_) return;
        b->body->setAngularVelocity(ToBt(degreesPerSecond * Mathf::Deg2Rad));
        b->body->activate(true);
    } else {
        pendingAngularVelocity_ = degreesPerSecond;
    }
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
    // Despite its name, the Bullet call wants the offset from the centre of mass in world axes,
    // and adds spin × offset to the linear velocity. Spinning at 2 rad/s about y, a point 3 m
    // along x gains 6 m/s along -z.
    if (auto* b = Built()) return FromBt(b->body->getVelocityInLocalPoint(ToBt(worldPoint) - b->body->getCenterOfMassPosition()));
    return pendingVelocity_;
}

Vector3 Rigidbody::position() const {
    if (auto* b = Built()) return PhysicsWorld::current()->impl().BodyFrame(*b).position;
    return transform().position();
}

Quaternion Rigidbody::rotation() const {
    if (auto* b = Built()) return PhysicsWorld::current()->impl().BodyFrame(*b).rotation;
    return transform().rotation();
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    auto* b = Built();
    if (!b || isKinematic_) return;
    btVector3 f = ToBt(force);
    // The same floor as in ApplyMassProps, so that multiplying by `m` cancels Bullet's division by
    // mass: an acceleration of 10 on 2 kg is applied as 20 N.
    float m = std::max(mass_, 1e-4f);
    switch (mode) {
        case ForceMode::Force: b->body->applyCentralForce(f); break;
        case ForceMode::Acceleration: b->body->applyCentralForce(f * m); break;
        case ForceMode::Impulse: b->body->applyCentralImpulse(f); break;
        case ForceMode::VelocityChange: b->body->applyCentralImpulse(f * m); break;
    }
    b->body->activate(true);
}

void Rigidbody::AddRelativeForce(const Vector3& localForce, ForceMode mode) {
    AddForce(rotation() * localForce, mode);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    auto* b = Built();
    if (!b || isKinematic_) return;
    btVector3 t = ToBt(torque);
    switch (mode) {
        case ForceMode::Force: b->body->applyTorque(t); break;
        case ForceMode::Impulse: b->body->applyTorqueImpulse(t); break;
        case ForceMode::Acceleration:  // degrees per second squared, whatever the inertia
            // Torque is inertia times angular acceleration, so the inverse tensor is inverted
            // back. A zero determinant has no inverse, and the request is then skipped.
            if (b->body->getInvInertiaTensorWorld().determinant() != 0)
                b->body->applyTorque(b->body->getInvInertiaTensorWorld().inverse() * (t * Mathf::Deg2Rad));
            break;
        case ForceMode::VelocityChange:  // degrees per second
            // Setting the velocity directly bypasses the angular factor, so it is multiplied in
            // here; with frozen rotation the added spin becomes zero.
            b->body->setAngularVelocity(b->body->getAngularVelocity() + t * Mathf::Deg2Rad * b->body->getAngularFactor());
            break;
    }
    b->body->activate(true);
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& worldPoint, ForceMode mode) {
    auto* b = Built();
    if (!b || isKinematic_) return;
    // Bullet takes the lever arm from the centre of mass, in world axes; a force whose line misses
    // that centre also turns the body.
    btVector3 rel = ToBt(worldPoint) - b->body->getCenterOfMassPosition();
    btVector3 f = ToBt(force);
    float m = std::max(mass_, 1e-4f);
    switch (mode) {
        case ForceMode::Force: b->body->applyForce(f, rel); break;
        case ForceMode::Acceleration: b->body->applyForce(f * m, rel); break;
        case ForceMode::Impulse: b->body->applyImpulse(f, rel); break;
        case ForceMode::VelocityChange: b->body->applyImpulse(f * m, rel); break;
    }
    b->body->activate(true);
}

void Rigidbody::MovePosition(const Vector3& p) {
    if (isKinematic_ && entry_) {
        entry_->hasMovePosition = true;
        entry_->movePosition = p;
    } else {
        transform().SetPosition(p);
    }
}

void Rigidbody::MoveRotation(const Quaternion& q) {
    if (isKinematic_ && entry_) {
        entry_->hasMoveRotation = true;
        entry_->moveRotation = q;
    } else {
        transform().SetRotation(q);
    }
}

bool Rigidbody::IsSleeping() const {
    auto* b = Built();
    return b && b->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::Sleep() {
    auto* b = Built();
    if (!b || isKinematic_) return;
    // Left in place, the old velocities would take effect again as soon as something woke the
    // body.
    b->body->setLinearVelocity(btVector3(0, 0, 0));
    b->body->setAngularVelocity(btVector3(0, 0, 0));
    b->body->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    if (auto* b = Built()) b->body->activate(true);
}

}  // namespace engine
