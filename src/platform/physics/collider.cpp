/*
 * Carries registration and shape edits from collider components to the current physics world.
 * Enabling adds a collider to the world; each shape setter stores its value first, then has the
 * entry's world note the edit. Describe copies the fields into ShapeParams, whose comparison tells
 * whether the built shape is still current. Wheels describe no shape and answer contact and pose
 * queries instead.
 */
#include "platform/physics/collider.h"

#include "platform/core/transform.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/wheel_collider.h"

namespace engine {

using physics_detail::ShapeKind;
using physics_detail::ShapeParams;

Collider::~Collider() {
    // The world clears entry_ on removal, so after OnDisable this does nothing; current() may be
    // null once the world is gone.
    if (entry_)
        if (PhysicsWorld* w = PhysicsWorld::current()) w->impl().RemoveCollider(*this);
}

void Collider::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::current()) w->impl().AddCollider(*this);
}

void Collider::OnDisable() {
    if (entry_)
        if (PhysicsWorld* w = PhysicsWorld::current()) w->impl().RemoveCollider(*this);
}

void Collider::ShapeEdited() {
    // Without an entry there is nothing to file, so the setter only changes the field.
    if (entry_) entry_->world->NoteEdited(*entry_);
}
void Collider::SetIsTrigger(bool trigger) {
    isTrigger_ = trigger;
    ShapeEdited();
}
void Collider::SetCenter(const Vector3& local) {
    center_ = local;
    ShapeEdited();
}
void BoxCollider::SetSize(const Vector3& size) {
    size_ = size;
    ShapeEdited();
}
void SphereCollider::SetRadius(float radius) {
    radius_ = radius;
    ShapeEdited();
}
void CapsuleCollider::SetRadius(float radius) {
    radius_ = radius;
    ShapeEdited();
}
void CapsuleCollider::SetHeight(float height) {
    height_ = height;
    ShapeEdited();
}
void CapsuleCollider::SetDirection(int axis) {
    direction_ = axis;
    ShapeEdited();
}
void MeshCollider::SetConvex(bool convex) {
    convex_ = convex;
    ShapeEdited();
}

Rigidbody* Collider::attachedRigidbody() const { return entry_ && entry_->body ? entry_->body->rigidbody : nullptr; }

void BoxCollider::Describe(ShapeParams& out) const {
    out.kind = ShapeKind::Box;
    out.isTrigger = isTrigger_;
    out.center = center_;
    out.size = size_;
}

void SphereCollider::Describe(ShapeParams& out) const {
    out.kind = ShapeKind::Sphere;
    out.isTrigger = isTrigger_;
    out.center = center_;
    out.size = Vector3(radius_, 0, 0);
}

void CapsuleCollider::Describe(ShapeParams& out) const {
    out.kind = ShapeKind::Capsule;
    out.isTrigger = isTrigger_;
    out.center = center_;
    // Radius and height share one vector so that ShapeParams compares both at once: the defaults
    // give (0.5, 2, 0).
    out.size = Vector3(radius_, height_, 0);
    out.direction = direction_;
}

void MeshCollider::SetMesh(std::vector<Vector3> v, std::vector<int> t) {
    vertices_ = std::move(v);
    triangles_ = std::move(t);
    // ShapeParams compares counts and revision, not vertex data, so swapping one 8-vertex mesh for
    // another with equal triangle counts shows only here.
    ++meshRevision_;
    ShapeEdited();
}

void MeshCollider::Describe(ShapeParams& out) const {
    out.kind = ShapeKind::Mesh;
    out.isTrigger = isTrigger_;
    out.center = center_;
    out.vertices = &vertices_;
    out.triangles = &triangles_;
    out.vertexCount = vertices_.size();
    out.triangleCount = triangles_.size();
    out.revision = meshRevision_;
    out.convex = convex_;
}

void WheelCollider::Describe(ShapeParams& out) const {
    out.kind = ShapeKind::None;
    out.center = center_;
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    // Scripted contact overrides the simulated one, even when it says not grounded; on false,
    // `hit` is left untouched.
    if (scripted_) {
        if (!scriptedGrounded_) return false;
        hit = scriptedHit_;
        return true;
    }
    if (!grounded_) return false;
    hit = hit_;
    return true;
}

void WheelCollider::SetScriptedContact(const WheelHit& hit, bool grounded) {
    scripted_ = true;
    scriptedGrounded_ = grounded;
    scriptedHit_ = hit;
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
    if (poseKnown_) {
        position = worldPosition_;
        rotation = worldRotation_;
        return;
    }
    // Not simulated yet: the wheel hangs at full suspension travel.
    const Transform& t = transform();
    // The centre is scaled but the suspension distance is not: unrotated at height 1, scale 2,
    // centre height 0.5 and distance 0.3 give 1 + 1 - 0.3 = 1.7.
    position = t.position() + t.rotation() * Vector3::Scale(center_, t.lossyScale()) - t.up() * suspensionDistance;
    rotation = t.rotation() * Quaternion::AngleAxis(steerAngle, Vector3::up());
}

}  // namespace engine
