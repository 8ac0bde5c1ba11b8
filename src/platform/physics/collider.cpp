#include "platform/physics/collider.h"

#include "platform/core/transform.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/wheel_collider.h"

namespace engine {

using physics_detail::ShapeKind;
using physics_detail::ShapeParams;

Collider::~Collider() {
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

Rigidbody* Collider::attachedRigidbody() const { return entry_ && entry_->body ? entry_->body->rigidbody : nullptr; }

void BoxCollider::Describe(ShapeParams& out) const {
    out.kind = ShapeKind::Box;
    out.isTrigger = isTrigger;
    out.center = center;
    out.size = size;
}

void SphereCollider::Describe(ShapeParams& out) const {
    out.kind = ShapeKind::Sphere;
    out.isTrigger = isTrigger;
    out.center = center;
    out.size = Vector3(radius, 0, 0);
}

void CapsuleCollider::Describe(ShapeParams& out) const {
    out.kind = ShapeKind::Capsule;
    out.isTrigger = isTrigger;
    out.center = center;
    out.size = Vector3(radius, height, 0);
    out.direction = direction;
}

void MeshCollider::SetMesh(std::vector<Vector3> v, std::vector<int> t) {
    vertices = std::move(v);
    triangles = std::move(t);
    ++meshRevision_;
}

void MeshCollider::Describe(ShapeParams& out) const {
    out.kind = ShapeKind::Mesh;
    out.isTrigger = isTrigger;
    out.center = center;
    out.vertices = &vertices;
    out.triangles = &triangles;
    out.vertexCount = vertices.size();
    out.triangleCount = triangles.size();
    out.revision = meshRevision_;
    out.convex = convex;
}

void WheelCollider::Describe(ShapeParams& out) const {
    out.kind = ShapeKind::None;
    out.center = center;
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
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
    position = t.position() + t.rotation() * Vector3::Scale(center, t.lossyScale()) - t.up() * suspensionDistance;
    rotation = t.rotation() * Quaternion::AngleAxis(steerAngle, Vector3::up());
}

}  // namespace engine
