// One fixed step: transforms and wheels into Bullet, the step, poses and wheel states back,
// and interpolation between steps.
#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_internal.h"

namespace engine::physics_detail {

// ---- stepping ------------------------------------------------------------------------------

void WorldImpl::SetBodyPose(BodyEntry& b, const Pose& objectPose, bool teleport) {
    btTransform com = ToBt(objectPose * Pose{b.comOffset, Quaternion::identity()});
    b.body->setWorldTransform(com);
    if (teleport) {
        b.body->setInterpolationWorldTransform(com);
        b.body->setLinearVelocity(btVector3(0, 0, 0));
        b.body->setAngularVelocity(btVector3(0, 0, 0));
        if (b.vehicle) b.vehicle->resetSuspension();
        b.hasLatest = false;
    }
    b.body->activate(true);
    world.updateSingleAabb(b.body.get());
}

void WorldImpl::Step(float dt) {
    fixedDeltaTime = dt;
    Flush();
    SyncIn(dt);
    Flush();
    world.stepSimulation(dt, 0, dt);
    ++step;
    WriteBack();
    for (auto& b : bodies)
        if (b->vehicle) UpdateWheelStates(*b, dt);
    ++stepsThisFrame;
}

void WorldImpl::CheckShape(ColliderEntry& e) {
    if (e.wheel || e.dirty) return;
    ShapeParams p;
    e.collider->Describe(p);
    bool hull = p.kind == ShapeKind::Mesh && (p.convex || (e.body && !e.body->rigidbody->isKinematic()));
    bool scaleChanged = e.moved && AbsVector(e.collider->transform().lossyScale()) != e.builtScale;
    if (!(p == e.built) || hull != e.builtHull || scaleChanged) {
        e.dirty = true;
        if (e.body) e.body->dirty = true;
        pending = true;
    }
}

void WorldImpl::SyncIn(float dt) {
    // Edited shapes first: a rebuild takes the current poses too. Only what a setter touched or
    // what moved (a scale change rebuilds the shape) can differ from what was built; a set value
    // equal to the built one rebuilds nothing.
    for (ColliderEntry* e : editedColliders) {
        e->edited = false;
        CheckShape(*e);
    }
    editedColliders.clear();
    for (ColliderEntry* e : movedColliders) CheckShape(*e);
    Flush();

    for (auto& bp : bodies) {
        BodyEntry& b = *bp;
        if (!b.body || !b.inWorld) continue;
        Transform& t = b.rigidbody->transform();
        bool kinematic = b.rigidbody->isKinematic();
        if (kinematic && (b.hasMovePosition || b.hasMoveRotation)) {
            Pose now = BodyFrame(b);
            Pose target{b.hasMovePosition ? b.movePosition : now.position, b.hasMoveRotation ? b.moveRotation : now.rotation};
            SetBodyPose(b, target, false);
            b.hasMovePosition = b.hasMoveRotation = false;
            b.kinematicMoved = true;
        }
        bool teleported = !b.kinematicMoved && t.hasChanged;
        if (teleported) SetBodyPose(b, WorldPose(t), true);
        // Colliders moved inside the body (by game code, or with a teleport) move their child.
        Pose fromWorld{};
        bool haveFrame = false;
        for (ColliderEntry* m : b.members) {
            Transform& mt = m->collider->transform();
            if (!mt.hasChanged) continue;
            mt.hasChanged = false;
            if (m->wheel) continue;
            if (!haveFrame) {
                fromWorld = Inverse(FromBt(b.body->getWorldTransform()));
                haveFrame = true;
            }
            btTransform local = ToBt(fromWorld * ShapePose(*m->collider));
            if (m->childIndex >= 0) {
                const btTransform& old = b.compound->getChildTransform(m->childIndex);
                if (!(old.getOrigin() - local.getOrigin()).fuzzyZero() ||
                    std::fabs(old.getRotation().dot(local.getRotation())) < 1 - 1e-6f) {
                    b.compound->updateChildTransform(m->childIndex, local, true);
                    world.updateSingleAabb(b.body.get());
                }
            } else if (m->built.isTrigger) {
                m->localToBody = local;
            }
        }
        t.hasChanged = false;
        // Triggers of a body follow it.
        const btTransform& com = b.body->getWorldTransform();
        for (ColliderEntry* m : b.members)
            if (m->object && m->inWorld) {
                m->object->setWorldTransform(com * m->localToBody);
                world.updateSingleAabb(m->object.get());
                if (teleported) ForgetContacts(m->object.get());
            }
        if (teleported) ForgetContacts(b.body.get());
        if (b.vehicle) SyncWheels(b, dt);
    }

    // Static colliders follow their transforms when game code moves them; only the moved ones
    // are looked at (a city's scenery stands still while one bus drives through it).
    // Nothing here moves a transform, so the list holds still while it is walked.
    for (ColliderEntry* e : movedColliders) {
        e->moved = false;
        if (e->body || !e->object || !e->inWorld) continue;
        Transform& t = e->collider->transform();
        t.hasChanged = false;
        btTransform pose = ToBt(ShapePose(*e->collider));
        e->object->setWorldTransform(pose);
        e->object->setInterpolationWorldTransform(pose);
        world.updateSingleAabb(e->object.get());
        ForgetContacts(e->object.get());
    }
    movedColliders.clear();
}

void WorldImpl::ForgetContacts(btCollisionObject* object) {
    // Contact points are kept from step to step and only refreshed by distance along their
    // normal; after a jump they can claim a deep overlap with something far away. Teleported
    // objects start their contacts afresh.
    if (auto* proxy = object->getBroadphaseHandle()) world.getPairCache()->cleanProxyFromPairs(proxy, &dispatcher);
}

void WorldImpl::SyncWheels(BodyEntry& b, float dt) {
    Rigidbody& rb = *b.rigidbody;
    float mass = std::max(rb.mass(), 1e-3f);
    bool wake = false;
    for (ColliderEntry* w : b.wheels) {
        if (w->wheelIndex < 0 || w->wheelIndex >= b.vehicle->getNumWheels()) continue;
        WheelCollider& wc = *w->wheel;
        btWheelInfo& info = b.vehicle->getWheelInfo(w->wheelIndex);
        float radius = std::max(wc.radius, 0.01f);
        // Bullet's suspension works per kilogram of chassis.
        info.m_suspensionStiffness = std::max(wc.suspensionSpring, 0.0f) / mass;
        info.m_wheelsDampingCompression = std::max(wc.suspensionDamper, 0.0f) / mass;
        info.m_wheelsDampingRelaxation = info.m_wheelsDampingCompression;
        info.m_frictionSlip = std::max(wc.friction, 0.0f);
        info.m_rollInfluence = std::clamp(wc.rollInfluence, 0.0f, 1.0f);
        // Bullet's default limit (6 kN) cannot carry a heavy vehicle; the spring alone limits it.
        info.m_maxSuspensionForce = 1e9f;
        info.m_suspensionRestLength1 = std::max(wc.suspensionDistance, 0.01f);
        info.m_maxSuspensionTravelCm = info.m_suspensionRestLength1 * 100;
        info.m_wheelsRadius = radius;
        float steer = wc.steerAngle * Mathf::Deg2Rad;
        if (steer != info.m_steering) wake = true;
        b.vehicle->setSteeringValue(steer, w->wheelIndex);
        // Bullet brakes with an impulse per step and cuts the brake while the motor pushes.
        float brake = std::max(wc.brakeTorque, 0.0f) / radius * dt;
        float force = brake > 0 ? 0.0f : wc.motorTorque / radius;
        if (force != 0) wake = true;
        b.vehicle->applyEngineForce(force, w->wheelIndex);
        b.vehicle->setBrake(brake, w->wheelIndex);
    }
    if (wake && !rb.isKinematic()) b.body->activate(true);
    // The vehicle runs before the step rather than as a Bullet action after it, so that the
    // step integrates its impulses together with gravity: a vehicle at rest then reads zero
    // velocity between steps, not one step of gravity upwards.
    if (!rb.isKinematic() && b.body->isActive()) {
        b.vehicle->updateVehicle(dt);
        return;
    }
    // A frozen or sleeping vehicle does not drive, but its wheels still know what they stand on.
    for (int i = 0; i < b.vehicle->getNumWheels(); ++i) {
        b.vehicle->updateWheelTransform(i, false);
        b.vehicle->rayCast(b.vehicle->getWheelInfo(i));
    }
}

void WorldImpl::WriteBack() {
    if (!bodiesSorted) {
        std::stable_sort(bodies.begin(), bodies.end(), [](const auto& x, const auto& y) { return x->depth < y->depth; });
        for (size_t i = 0; i < bodies.size(); ++i) bodies[i]->index = i;
        bodiesSorted = true;
    }
    for (auto& bp : bodies) {
        BodyEntry& b = *bp;
        if (!b.body || !b.inWorld) continue;
        bool kinematic = b.rigidbody->isKinematic();
        bool moved = kinematic ? b.kinematicMoved : b.body->isActive();
        b.kinematicMoved = false;
        if (!moved) {
            b.previous = b.latest;
            continue;
        }
        Pose pose = BodyFrame(b);
        b.previous = b.hasLatest ? b.latest : pose;
        b.latest = pose;
        b.hasLatest = true;
        Transform& t = b.rigidbody->transform();
        t.SetPositionAndRotation(pose.position, pose.rotation);
        // The transforms now show the body's own motion, not a teleport.
        t.hasChanged = false;
        for (ColliderEntry* m : b.members) m->collider->transform().hasChanged = false;
    }
}

void WorldImpl::UpdateWheelStates(BodyEntry& b, float dt) {
    const btTransform& chassis = b.body->getCenterOfMassTransform();
    Quaternion bodyRotation = FromBt(chassis.getRotation());
    bool kinematic = b.rigidbody->isKinematic();
    for (ColliderEntry* w : b.wheels) {
        int i = w->wheelIndex;
        if (i < 0 || i >= b.vehicle->getNumWheels()) continue;
        WheelCollider& wc = *w->wheel;
        const btWheelInfo& info = b.vehicle->getWheelInfo(i);
        btVector3 hard = chassis(info.m_chassisConnectionPointCS);
        btVector3 down = chassis.getBasis() * info.m_wheelDirectionCS;
        wc.worldPosition_ = FromBt(hard + down * info.m_raycastInfo.m_suspensionLength);
        Quaternion steer = bodyRotation * Quaternion::AngleAxis(wc.steerAngle, Vector3::up());
        wc.spinDegrees_ = Mathf::Repeat(info.m_rotation * Mathf::Rad2Deg, 360.0f);
        wc.worldRotation_ = steer * Quaternion::AngleAxis(wc.spinDegrees_, Vector3::right());
        wc.poseKnown_ = true;
        wc.rpm_ = kinematic ? 0.0f : info.m_deltaRotation / dt * 60.0f / (2 * Mathf::PI);
        wc.grounded_ = info.m_raycastInfo.m_isInContact;
        wc.hit_ = WheelHit{};
        if (!wc.grounded_) continue;
        const WheelRay& ray = b.wheelRays[i];
        WheelHit& hit = wc.hit_;
        hit.collider = Resolve(ray.object, ray.childIndex);
        hit.point = FromBt(info.m_raycastInfo.m_contactPointWS);
        hit.normal = FromBt(info.m_raycastInfo.m_contactNormalWS).normalized();
        hit.forwardDir = Vector3::ProjectOnPlane(steer * Vector3::forward(), hit.normal).normalized();
        hit.sidewaysDir = Vector3::ProjectOnPlane(steer * Vector3::right(), hit.normal).normalized();
        if (kinematic) continue;
        hit.force = std::min(info.m_wheelsSuspensionForce, info.m_maxSuspensionForce);
        btVector3 contact = info.m_raycastInfo.m_contactPointWS;
        btVector3 v = b.body->getVelocityInLocalPoint(contact - b.body->getCenterOfMassPosition());
        if (const btRigidBody* ground = ray.object ? btRigidBody::upcast(ray.object) : nullptr)
            v -= ground->getVelocityInLocalPoint(contact - ground->getCenterOfMassPosition());
        Vector3 rel = FromBt(v);
        float along = Vector3::Dot(rel, hit.forwardDir);
        float across = Vector3::Dot(rel, hit.sidewaysDir);
        hit.sidewaysSlip = across / std::max(std::fabs(along), 1.0f);
        float pastGrip = 1.0f - std::clamp(info.m_skidInfo, 0.0f, 1.0f);
        if (pastGrip > 1e-4f) {
            if (info.m_engineForce != 0) hit.forwardSlip = info.m_engineForce > 0 ? pastGrip : -pastGrip;
            else if (info.m_brake > 0) hit.forwardSlip = along >= 0 ? -pastGrip : pastGrip;
        }
    }
}
void WorldImpl::Interpolate(float deltaTime) {
    interpolationTime += deltaTime - stepsThisFrame * fixedDeltaTime;
    stepsThisFrame = 0;
    interpolationTime = std::clamp(interpolationTime, 0.0f, fixedDeltaTime);
    float alpha = fixedDeltaTime > 0 ? interpolationTime / fixedDeltaTime : 0.0f;
    for (auto& bp : bodies) {
        BodyEntry& b = *bp;
        if (!b.body || !b.hasLatest || b.rigidbody->interpolation() != Rigidbody::Interpolation::Interpolate ||
            b.rigidbody->isKinematic())
            continue;
        Transform& t = b.rigidbody->transform();
        if (t.hasChanged) continue;  // game code placed it this frame: that wins
        t.SetPositionAndRotation(Vector3::Lerp(b.previous.position, b.latest.position, alpha),
                                 Quaternion::Slerp(b.previous.rotation, b.latest.rotation, alpha));
        t.hasChanged = false;
        for (ColliderEntry* m : b.members) m->collider->transform().hasChanged = false;
    }
}

}  // namespace engine::physics_detail
