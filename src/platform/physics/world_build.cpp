// Building Bullet objects from the registered components: shapes, static and trigger
// objects, compound bodies, vehicles and joints.
#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_internal.h"

namespace engine::physics_detail {

// ---- building ------------------------------------------------------------------------------

void WorldImpl::BuildShape(ColliderEntry& e) {
    // Describes the collider, then builds its shape with the world scale baked into the
    // dimensions, so a change of scale needs a rebuild. `e.shape` stays null when there is nothing
    // to build, and callers must test for that.
    ShapeParams p;
    e.collider->Describe(p);
    Vector3 scale = AbsVector(e.collider->transform().lossyScale());
    // Bullet's triangle mesh shape is meant for static and kinematic objects, so a mesh on a
    // dynamic body becomes a convex hull even when it is not marked convex.
    bool hull = p.kind == ShapeKind::Mesh && (p.convex || (e.body && !e.body->rigidbody->isKinematic()));
    // Released from user to data: the shape points at the mesh array, which points into the vertex
    // and index vectors.
    e.shape.reset();
    e.meshArray.reset();
    e.meshVertices.clear();
    e.meshIndices.clear();
    const float kMin = 1e-3f;
    switch (p.kind) {
        case ShapeKind::None:
            break;
        case ShapeKind::Box: {
            Vector3 half = AbsVector(Vector3::Scale(p.size, scale)) * 0.5f;
            e.shape = std::make_unique<btBoxShape>(
                btVector3(std::max(half.x, kMin), std::max(half.y, kMin), std::max(half.z, kMin)));
            break;
        }
        case ShapeKind::Sphere: {
            // A sphere cannot be stretched, so the largest axis scale wins: radius 0.5 under scale
            // (1, 2, 1) becomes 1.
            float r = std::fabs(p.size.x) * std::max({scale.x, scale.y, scale.z});
            e.shape = std::make_unique<btSphereShape>(std::max(r, kMin));
            break;
        }
        case ShapeKind::Capsule: {
            int axis = std::clamp(p.direction, 0, 2);
            float s[3] = {scale.x, scale.y, scale.z};
            // The two axes across the capsule share one radius, so the larger of their scales is
            // used.
            float radialScale = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
            float r = std::max(std::fabs(p.size.x) * radialScale, kMin);
            // Bullet wants the length between the cap centres, not the full height. Radius 0.5 and
            // height 2 leave a cylinder of 1; with the radius scale doubled the caps take up all
            // of it and the cylinder is 0, which makes a sphere.
            float cylinder = std::max(std::fabs(p.size.y) * s[axis] - 2 * r, 0.0f);
            if (axis == 0) e.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
            else if (axis == 1) e.shape = std::make_unique<btCapsuleShape>(r, cylinder);
            else e.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
            break;
        }
        case ShapeKind::Mesh: {
            const auto& verts = *p.vertices;
            const auto& tris = *p.triangles;
            const std::string& who = e.collider->gameObject().name();
            if (verts.empty()) break;
            for (const Vector3& v : verts) e.meshVertices.push_back(ToBt(Vector3::Scale(v, scale)));
            if (hull) {
                auto shape = std::make_unique<btConvexHullShape>();
                // Passing false puts off the bounds update, which is then done once after the last
                // point instead of for every point.
                for (const btVector3& v : e.meshVertices) shape->addPoint(v, false);
                shape->recalcLocalAabb();
                e.shape = std::move(shape);
                break;
            }
            if (tris.size() % 3 != 0 || tris.empty()) {
                Debug::LogError("MeshCollider on '" + who + "': " + std::to_string(tris.size()) +
                                " triangle indices is not a whole number of triangles; the collider has no shape");
                break;
            }
            // Bullet reads vertices through these indices without checking them, so one bad index
            // rejects the whole mesh before the shape is made.
            for (int i : tris)
                if (i < 0 || i >= static_cast<int>(verts.size())) {
                    Debug::LogError("MeshCollider on '" + who + "': triangle index " + std::to_string(i) +
                                    " is outside its " + std::to_string(verts.size()) +
                                    " vertices; the collider has no shape");
                    e.meshVertices.clear();
                    // This early return records the same build state as the normal end of the
                    // method, since other steps read `built` and `builtHull` even when there is no
                    // shape.
                    e.built = p;
                    e.builtScale = scale;
                    e.builtHull = hull;
                    e.dirty = false;
                    return;
                }
            // The Bullet array does not copy its input. It must point at the entry's own vectors,
            // which then may not be resized while the shape lives.
            e.meshIndices = tris;
            e.meshArray = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(tris.size() / 3), e.meshIndices.data(), 3 * static_cast<int>(sizeof(int)),
                static_cast<int>(e.meshVertices.size()), const_cast<btScalar*>(&e.meshVertices[0].x()),
                static_cast<int>(sizeof(btVector3)));
            e.shape = std::make_unique<btBvhTriangleMeshShape>(e.meshArray.get(), true);
            break;
        }
    }
    // The parameters used for this build are kept: BuildStandalone and BuildBody read the trigger
    // flag from them, and ApplyMode compares `builtHull` with what the body's mode now needs.
    e.built = p;
    e.builtScale = scale;
    e.builtHull = hull;
    e.dirty = false;
}

// Gives a collider its own collision object: a static one when it has no body, or a trigger that
// goes with its body. An existing object is reused with the new shape, flags and pose.
void WorldImpl::BuildStandalone(ColliderEntry& e) {
    if (e.dirty || !e.shape) BuildShape(e);
    if (!e.shape) {
        Unbuild(e);
        return;
    }
    bool trigger = e.built.isTrigger;
    if (!e.object) {
        e.object = std::make_unique<btCollisionObject>();
        // Cast to Handle before it becomes a void pointer, because it must be read back as that
        // same type; bodies store theirs the same way.
        e.object->setUserPointer(static_cast<Handle*>(&e));
    }
    e.object->setCollisionShape(e.shape.get());
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    e.object->setCollisionFlags(flags);
    // A body's trigger is placed from the body's physics pose, since the transform may show an
    // interpolated one. `localToBody` is relative to the centre of mass, as is Bullet's body
    // transform.
    btTransform pose = e.body && e.body->body ? e.body->body->getWorldTransform() * e.localToBody
                                              : ToBt(ShapePose(*e.collider));
    e.object->setWorldTransform(pose);
    e.object->setInterpolationWorldTransform(pose);
    if (trigger) {
        // A trigger keeps looking at its pairs even when everything around it sleeps, so that a
        // body standing still in it is reported on every step.
        e.object->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        e.object->forceActivationState(ISLAND_SLEEPING);
    }
    if (!e.inWorld) {
        int group = trigger ? (e.body ? kBodyTrigger : kStaticTrigger) : kStatic;
        int mask = trigger ? (e.body ? kBodyTriggerMask : kStaticTriggerMask) : kStaticMask;
        world.addCollisionObject(e.object.get(), group, mask);
        e.inWorld = true;
    } else {
        // The object keeps its broadphase entry, so its bounding box has to be refreshed for the
        // new pose and shape.
        world.updateSingleAabb(e.object.get());
    }
}

Pose WorldImpl::BodyFrame(const BodyEntry& b) const {
    if (!b.body) return WorldPose(b.rigidbody->transform());
    Pose com = FromBt(b.body->getWorldTransform());
    // Bullet's body origin is the centre of mass, so the rotated offset is taken off to get the
    // object's origin. With no rotation, a centre at y 1.5 and an offset of -0.5 give an origin at
    // y 2.
    return {com.position - com.rotation * b.comOffset, com.rotation};
}

// Builds or rebuilds a body from its member colliders, reusing the Bullet body if there is one.
// Whatever depends on the old layout is taken down first, then the compound is laid out around the
// centre of mass, and ApplyMode puts the body back into the world. Vehicle and joints follow later
// in the same Flush.
void WorldImpl::BuildBody(BodyEntry& b) {
    Rigidbody& rb = *b.rigidbody;
    Transform& t = rb.transform();
    bool existed = static_cast<bool>(b.body);
    // The body's own pose is kept unless the transform was set, because the transform can lag
    // behind the body when interpolating.
    Pose objectPose = existed && !t.hasChanged ? BodyFrame(b) : WorldPose(t);
    btVector3 linear = existed ? b.body->getLinearVelocity() : ToBt(rb.pendingVelocity_);
    btVector3 angular = existed ? b.body->getAngularVelocity() : ToBt(rb.pendingAngularVelocity_ * Mathf::Deg2Rad);
    // Joint frames are relative to the centre of mass, which may move in this rebuild. The joints
    // come back dirty and are made again from the new body.
    if (existed) RemoveJointsOf(b.body.get());
    RemoveVehicle(b);
    // The body stays out of the world while its shape and pose change; ApplyMode adds it again
    // below.
    if (b.inWorld) world.removeRigidBody(b.body.get());
    b.inWorld = false;

    b.comOffset = Vector3::Scale(rb.centerOfMass(), t.lossyScale());
    Pose comFrame = objectPose * Pose{b.comOffset, Quaternion::identity()};
    Pose fromWorld = Inverse(comFrame);
    // Few children: a plain list beats the compound's own bounding tree.
    auto compound = std::make_unique<btCompoundShape>(false);
    b.solids.clear();
    b.wheels.clear();
    for (ColliderEntry* m : b.members) {
        m->childIndex = -1;
        m->wheelIndex = -1;
        if (m->wheel) {
            m->wheelIndex = static_cast<int>(b.wheels.size());
            b.wheels.push_back(m);
            // Taken in with the body: left dirty, it would mark the body for a rebuild on every
            // later pass, and a joint on the body (whose rebuild asks for one more pass) would
            // never let Flush end.
            m->dirty = false;
            continue;
        }
        if (m->dirty || !m->shape) {
            Unbuild(*m);
            BuildShape(*m);
        }
        if (!m->shape) continue;
        // Child poses are relative to the centre-of-mass frame. For an object at the origin with
        // its centre of mass at y -0.5, a collider at the origin becomes a child at y +0.5.
        Pose local = fromWorld * ShapePose(*m->collider);
        if (m->built.isTrigger) {
            // Triggers stay out of the compound, where they would collide as solids and add to the
            // inertia. Only their offset is kept, for BuildStandalone.
            m->localToBody = ToBt(local);
        } else {
            Unbuild(*m);
            // Taken before the push, so compound child i is always `b.solids[i]`.
            m->childIndex = static_cast<int>(b.solids.size());
            compound->addChildShape(ToBt(local), m->shape.get());
            b.solids.push_back(m);
        }
    }
    if (!existed) {
        // The mass and inertia given here are placeholders until ApplyMassProps sets the real
        // ones. Without a motion state, poses are written to and read from the body directly.
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, compound.get(), btVector3(1, 1, 1));
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserPointer(static_cast<Handle*>(&b));
    } else {
        b.body->setCollisionShape(compound.get());
    }
    // Replaced only once the body points at the new compound, and before ApplyMode, whose inertia
    // calculation reads `b.compound`.
    b.compound = std::move(compound);
    b.retiredShapes.clear();
    b.body->setWorldTransform(ToBt(comFrame));
    b.body->setInterpolationWorldTransform(ToBt(comFrame));
    ApplyMode(b);
    if (!rb.isKinematic()) {
        b.body->setLinearVelocity(linear);
        b.body->setAngularVelocity(angular);
    }
    // These have been handed over to the body; left set, they could be applied a second time by a
    // later build.
    rb.pendingVelocity_ = Vector3::zero();
    rb.pendingAngularVelocity_ = Vector3::zero();
    // The triggers of the body follow it from now on.
    for (ColliderEntry* m : b.members)
        if (!m->wheel && m->shape && m->built.isTrigger) BuildStandalone(*m);
    // Cleared because the new pose already includes the transform's change; otherwise the next
    // rebuild would again take the transform over the body's pose.
    t.hasChanged = false;
    for (ColliderEntry* m : b.members) m->collider->transform().hasChanged = false;
    b.dirty = false;
    b.vehicleDirty = true;
    b.hasLatest = false;
    b.hasMovePosition = b.hasMoveRotation = false;
}

void WorldImpl::ApplyMassProps(BodyEntry& b) {
    if (!b.body) return;
    Rigidbody& rb = *b.rigidbody;
    bool kinematic = rb.isKinematic();
    // Bullet reads a mass of 0 as immovable, so a dynamic body is kept at 0.0001 kg or more, even
    // if its mass was set to zero or below.
    float mass = kinematic ? 0.0f : std::max(rb.mass(), 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (mass > 0) {
        if (b.compound && b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(mass, inertia);
        else inertia = btVector3(0.1f, 0.1f, 0.1f) * mass;  // a half-metre ball, for bodies without solid shapes
    }
    b.body->setMassProps(mass, inertia);
    if (kinematic) {
        // setMassProps(0) marks the body static; a kinematic body must stay in Bullet's list of
        // moving bodies so that its velocity is derived from its motion.
        b.body->setCollisionFlags((b.body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                  btCollisionObject::CF_KINEMATIC_OBJECT);
    }
    // setMassProps changes only the local inertia; the world-space tensor has to be derived from
    // it again.
    b.body->updateInertiaTensor();
    // Bullet's damping is the share of velocity lost per second, so exponential decay at rate
    // `drag` is converted to 1 - e^-drag. A drag of 1 gives about 0.632 and 0 gives none; values
    // above about 6.9 are held at 0.999.
    auto damping = [](float drag) { return std::clamp(1.0f - std::exp(-std::max(drag, 0.0f)), 0.0f, 0.999f); };
    b.body->setDamping(damping(rb.drag()), damping(rb.angularDrag()));
    b.body->setAngularFactor(rb.freezeRotation() ? 0.0f : 1.0f);
}

void WorldImpl::ApplyMode(BodyEntry& b) {
    if (!b.body) return;
    Rigidbody& rb = *b.rigidbody;
    // Bullet fixes a body's collision group, gravity and solver list when it is added, so a
    // switch between kinematic and dynamic takes it out and puts it back.
    if (b.inWorld) world.removeRigidBody(b.body.get());
    b.inWorld = false;
    bool kinematic = rb.isKinematic();
    // Both flags are cleared first, so a body that was kinematic does not keep its old flag once
    // it turns dynamic.
    int flags = b.body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    b.body->setCollisionFlags(flags);
    ApplyMassProps(b);
    int bodyFlags = b.body->getFlags();
    if (rb.useGravity()) bodyFlags &= ~BT_DISABLE_WORLD_GRAVITY;
    else bodyFlags |= BT_DISABLE_WORLD_GRAVITY;
    b.body->setFlags(bodyFlags);
    // Bullet derives a kinematic body's velocity from the gap between these two transforms; making
    // them equal prevents a jump in speed at the switch.
    b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
    if (kinematic) {
        b.body->setLinearVelocity(btVector3(0, 0, 0));
        b.body->setAngularVelocity(btVector3(0, 0, 0));
        b.body->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        // A plain setActivationState is ignored while deactivation is disabled, so a body that was
        // kinematic needs the forced call to be able to sleep again.
        b.body->forceActivationState(ACTIVE_TAG);
        b.body->activate(true);
    }
    world.addRigidBody(b.body.get(), kinematic ? kKinematic : kDynamic, kinematic ? kKinematicMask : kDynamicMask);
    // With world gravity disabled by flag, addRigidBody leaves the gravity stored in the body as
    // it was, so turning gravity off has to zero it here.
    if (!kinematic) b.body->setGravity(rb.useGravity() ? world.getGravity() : btVector3(0, 0, 0));
    b.inWorld = true;
    // A mesh collider is a hull on a dynamic body and a triangle mesh on a kinematic one.
    for (ColliderEntry* m : b.members)
        if (m->built.kind == ShapeKind::Mesh && m->builtHull != (m->built.convex || !kinematic)) {
            // For example, a non-convex mesh whose body turns kinematic was built as a hull but
            // now needs triangles. The dirty member makes the next Flush rebuild the body.
            m->dirty = true;
            b.dirty = true;
            pending = true;
        }
}

void WorldImpl::BuildVehicle(BodyEntry& b) {
    RemoveVehicle(b);
    // Cleared before the early return, so a body without wheels is not visited again on every
    // Flush.
    b.vehicleDirty = false;
    if (b.wheels.empty() || !b.body) return;
    b.raycaster = std::make_unique<WheelRaycaster>(world, b);
    btRaycastVehicle::btVehicleTuning tuning;
    b.vehicle = std::make_unique<btRaycastVehicle>(tuning, b.body.get(), b.raycaster.get());
    // Right is x, up is y and forward is z.
    b.vehicle->setCoordinateSystem(0, 1, 2);
    // Wheel positions are given relative to the centre of mass, the origin of the chassis body,
    // rather than to the object's origin.
    Pose fromWorld = Inverse(BodyFrame(b) * Pose{b.comOffset, Quaternion::identity()});
    for (ColliderEntry* w : b.wheels) {
        WheelCollider& wc = *w->wheel;
        const Transform& t = wc.transform();
        Vector3 top = t.position() + t.rotation() * Vector3::Scale(wc.center(), t.lossyScale());
        Vector3 local = fromWorld.position + fromWorld.rotation * top;
        // Bullet rolls a wheel along up × axle; with y up an axle of -x rolls it along +z.
        b.vehicle->addWheel(ToBt(local), btVector3(0, -1, 0), btVector3(-1, 0, 0), std::max(wc.suspensionDistance, 0.01f),
                            std::max(wc.radius, 0.01f), tuning, local.z > 0);
    }
    // One ray record per wheel, in the order of `b.wheels`, so `wheelIndex` fits both lists and
    // the vehicle's own wheels.
    b.wheelRays.assign(b.wheels.size(), WheelRay{});
}

void WorldImpl::RemoveVehicle(BodyEntry& b) {
    // The vehicle goes first because it holds a pointer to the raycaster.
    b.vehicle.reset();
    b.raycaster.reset();
}

void WorldImpl::Flush() {
    if (!pending) return;
    // Cleared before the work starts, so that a request made while building is still visible at
    // the end and leads to another pass.
    pending = false;
    // Dirty colliders mark their bodies first; vehicles and joints come after the bodies because
    // they need the finished Bullet body.
    for (auto& e : colliders)
        if (e->dirty && e->body) e->body->dirty = true;
    for (size_t i = 0; i < bodies.size(); ++i)
        if (bodies[i]->dirty) BuildBody(*bodies[i]);
    for (auto& e : colliders)
        if (!e->body && !e->wheel && (e->dirty || !e->object)) BuildStandalone(*e);
    for (auto& b : bodies)
        if (b->vehicleDirty) BuildVehicle(*b);
    for (auto& j : joints)
        if (j->dirty) BuildJoint(*j);
    // Building a mesh body may have asked for one more pass (hull or mesh).
    if (pending) Flush();
}
// ---- joints --------------------------------------------------------------------------------

void WorldImpl::BuildJoint(JointEntry& j) {
    // This also marks the joint dirty, so the early return below leaves it waiting for a later
    // Flush.
    RemoveJointConstraint(j);
    ConfigurableJoint& cj = *j.joint;
    Rigidbody* rbA = cj.GetComponent<Rigidbody>();
    BodyEntry* a = rbA ? rbA->entry_ : nullptr;
    BodyEntry* b = cj.connectedBody ? cj.connectedBody->entry_ : nullptr;
    // A joint whose two ends are the same body is held back here too.
    if (!a || !a->body || (cj.connectedBody && (!b || !b->body)) || a == b) return;  // waits for its bodies
    j.dirty = false;
    btTransform comA = a->body->getCenterOfMassTransform();
    // The joint frame sits at the anchor with body A's present rotation, so the x, y and z motions
    // are along A's axes.
    btTransform frameWorld(comA.getRotation(), ToBt(rbA->transform().TransformPoint(cj.anchor)));
    btTransform frameA = comA.inverse() * frameWorld;
    if (b) {
        // Both frames come from the same world frame, so the pose at build time is the joint's
        // zero and limits are measured from it.
        btTransform frameB = b->body->getCenterOfMassTransform().inverse() * frameWorld;
        j.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*a->body, *b->body, frameA, frameB);
    } else {
        j.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*a->body, frameA);
    }
    using M = ConfigurableJoint::Motion;
    // Turns a motion mode into Bullet's bounds: a limit of 0.5 or -0.5 gives -0.5 to 0.5, and
    // equal bounds lock the axis.
    auto linear = [&](M m, float& lo, float& hi) {
        if (m == M::Locked) lo = hi = 0;
        else if (m == M::Limited) lo = -std::fabs(cj.linearLimit), hi = std::fabs(cj.linearLimit);
        else lo = 1, hi = -1;  // lower above upper: free
    };
    auto angular = [&](M m, float low, float high, float& lo, float& hi) {
        if (m == M::Locked) lo = hi = 0;
        else if (m == M::Limited) lo = low * Mathf::Deg2Rad, hi = high * Mathf::Deg2Rad;
        else lo = 1, hi = -1;
    };
    float lo[6], hi[6];
    linear(cj.xMotion, lo[0], hi[0]);
    linear(cj.yMotion, lo[1], hi[1]);
    linear(cj.zMotion, lo[2], hi[2]);
    angular(cj.angularXMotion, cj.lowAngularXLimit, cj.highAngularXLimit, lo[3], hi[3]);
    // The middle axis of an x-y-z joint is bounded at a quarter turn.
    float y = std::min(std::fabs(cj.angularYLimit), 89.0f);
    // A Y limit of 120 degrees is therefore applied as -89 to 89.
    angular(cj.angularYMotion, -y, y, lo[4], hi[4]);
    angular(cj.angularZMotion, -std::fabs(cj.angularZLimit), std::fabs(cj.angularZLimit), lo[5], hi[5]);
    j.constraint->setLinearLowerLimit(btVector3(lo[0], lo[1], lo[2]));
    j.constraint->setLinearUpperLimit(btVector3(hi[0], hi[1], hi[2]));
    j.constraint->setAngularLowerLimit(btVector3(lo[3], lo[4], lo[5]));
    j.constraint->setAngularUpperLimit(btVector3(hi[3], hi[4], hi[5]));
    // RemoveJointsOf finds a body's joints through these pointers, so they must name the bodies
    // the constraint was really built on.
    j.bodyA = a->body.get();
    j.bodyB = b ? b->body.get() : nullptr;
    j.collisionDisabled = !cj.enableCollision();
    world.addConstraint(j.constraint.get(), j.collisionDisabled);
    j.inWorld = true;
    // A sleeping body would not respond to the new constraint until something else woke it.
    a->body->activate(true);
    if (b) b->body->activate(true);
}

void WorldImpl::RemoveJointConstraint(JointEntry& j) {
    // The world and the linked bodies hold pointers to the constraint, so it is taken out before
    // it is destroyed.
    if (j.constraint && j.inWorld) world.removeConstraint(j.constraint.get());
    j.inWorld = false;
    j.constraint.reset();
    j.bodyA = j.bodyB = nullptr;
    j.dirty = true;
}

void WorldImpl::RemoveJointsOf(btRigidBody* body) {
    for (auto& j : joints)
        if (j->constraint && (j->bodyA == body || j->bodyB == body)) {
            RemoveJointConstraint(*j);
            // Makes sure the joints now marked dirty are looked at by a further Flush pass.
            pending = true;
        }
}

void WorldImpl::SetJointCollision(ConfigurableJoint& cj) {
    JointEntry* j = cj.entry_;
    // Nothing to do for a joint that is not built: BuildJoint reads the setting when it makes the
    // constraint.
    if (!j || !j->constraint || !j->inWorld) return;
    bool disable = !cj.enableCollision();
    if (disable == j->collisionDisabled) return;
    // Bullet takes the collision choice only when a constraint is added. The same constraint is
    // added again instead of being rebuilt, since a rebuild would make the current pose the new
    // zero for its limits.
    world.removeConstraint(j->constraint.get());
    world.addConstraint(j->constraint.get(), disable);
    j->collisionDisabled = disable;
    // Pairs of the two bodies were filtered (or not) when they were made; make them again.
    if (auto* proxy = j->bodyA->getBroadphaseHandle())
        world.getPairCache()->cleanProxyFromPairs(proxy, &dispatcher);
    // Wakes the bodies so that a resting pair reacts to the changed collision setting.
    j->bodyA->activate(true);
    if (j->bodyB) j->bodyB->activate(true);
}

}  // namespace engine::physics_detail
