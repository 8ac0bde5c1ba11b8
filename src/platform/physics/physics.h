// The physics module: what game code and the other platform modules include.
#pragma once

#include "platform/core/reflect.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"

namespace engine {

// Registers Rigidbody, BoxCollider, SphereCollider, CapsuleCollider, MeshCollider,
// WheelCollider and ConfigurableJoint under those names, for scene files.
void RegisterPhysicsTypes(TypeRegistry& types);

}  // namespace engine
