/*
 * Registers joints with the current physics world when enabled and removes them when disabled or
 * destroyed, using entry_ to tell whether there is anything to remove.
 */
#include "platform/physics/joint.h"

#include "platform/physics/physics_internal.h"
#include "platform/physics/physics_world.h"

namespace engine {

ConfigurableJoint::~ConfigurableJoint() {
    if (entry_)
        if (PhysicsWorld* w = PhysicsWorld::current()) w->impl().RemoveJoint(*this);
}

void ConfigurableJoint::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::current()) w->impl().AddJoint(*this);
}

void ConfigurableJoint::OnDisable() {
    if (entry_)
        if (PhysicsWorld* w = PhysicsWorld::current()) w->impl().RemoveJoint(*this);
}

void ConfigurableJoint::SetEnableCollision(bool enable) {
    enableCollision_ = enable;
    // With no entry there is no constraint to update, so only the flag is stored.
    if (entry_)
        if (PhysicsWorld* w = PhysicsWorld::current()) w->impl().SetJointCollision(*this);
}

}  // namespace engine
