// What scene files may set on the physics components. Properties that act at once at run time
// (mass, the kinematic flag…) are private members behind setters; the scene keys still name them.
#include "platform/physics/physics.h"

namespace engine {

// Each entry pairs a scene key with a pointer to the member it fills, so a loaded value lands
// straight in the private field and no setter runs. The order of the chain pairs nothing; the key
// string does.
void Rigidbody::Reflect(Reflector<Rigidbody>& r) {
    r.Field("mass", &Rigidbody::mass_)
        .Field("isKinematic", &Rigidbody::isKinematic_)
        .Field("useGravity", &Rigidbody::useGravity_)
        .Field("drag", &Rigidbody::drag_)
        .Field("angularDrag", &Rigidbody::angularDrag_)
        .Field("freezeRotation", &Rigidbody::freezeRotation_)
        .Field("interpolation", &Rigidbody::interpolation_)
        .Field("centerOfMass", &Rigidbody::centerOfMass_);
}

void Collider::Reflect(Reflector<Collider>& r) { r.Field("isTrigger", &Collider::isTrigger_).Field("center", &Collider::center_); }

// Base<Collider>() brings in the isTrigger and center keys, so a box adds just its own size. The
// sphere, capsule and mesh below do the same.
void BoxCollider::Reflect(Reflector<BoxCollider>& r) { r.Base<Collider>().Field("size", &BoxCollider::size_); }

void SphereCollider::Reflect(Reflector<SphereCollider>& r) { r.Base<Collider>().Field("radius", &SphereCollider::radius_); }

void CapsuleCollider::Reflect(Reflector<CapsuleCollider>& r) {
    r.Base<Collider>()
        .Field("radius", &CapsuleCollider::radius_)
        .Field("height", &CapsuleCollider::height_)
        .Field("direction", &CapsuleCollider::direction_);
}

// Vertices and triangles are separate keys, so a scene that sets one has to supply the other to
// match it.
void MeshCollider::Reflect(Reflector<MeshCollider>& r) {
    r.Base<Collider>()
        .Field("vertices", &MeshCollider::vertices_)
        .Field("triangles", &MeshCollider::triangles_)
        .Field("convex", &MeshCollider::convex_);
}

// Wheels list their keys without Base<Collider>(): center is named again here, and isTrigger is
// not a key for them.
void WheelCollider::Reflect(Reflector<WheelCollider>& r) {
    // Naming an inherited member through WheelCollider still gives a pointer typed on the class
    // that declares it. The cast turns it into a WheelCollider member pointer, the type this
    // reflector works with.
    r.Field("center", static_cast<Vector3 WheelCollider::*>(&WheelCollider::center_))
        .Field("radius", &WheelCollider::radius)
        .Field("suspensionDistance", &WheelCollider::suspensionDistance)
        .Field("suspensionSpring", &WheelCollider::suspensionSpring)
        .Field("suspensionDamper", &WheelCollider::suspensionDamper)
        .Field("friction", &WheelCollider::friction)
        .Field("rollInfluence", &WheelCollider::rollInfluence)
        .Field("motorTorque", &WheelCollider::motorTorque)
        .Field("brakeTorque", &WheelCollider::brakeTorque)
        .Field("steerAngle", &WheelCollider::steerAngle);
}

// The joint's fields are public apart from enableCollision_, whose key drops the underscore as the
// keys of the private collider fields do.
void ConfigurableJoint::Reflect(Reflector<ConfigurableJoint>& r) {
    r.Field("connectedBody", &ConfigurableJoint::connectedBody)
        .Field("anchor", &ConfigurableJoint::anchor)
        .Field("xMotion", &ConfigurableJoint::xMotion)
        .Field("yMotion", &ConfigurableJoint::yMotion)
        .Field("zMotion", &ConfigurableJoint::zMotion)
        .Field("angularXMotion", &ConfigurableJoint::angularXMotion)
        .Field("angularYMotion", &ConfigurableJoint::angularYMotion)
        .Field("angularZMotion", &ConfigurableJoint::angularZMotion)
        .Field("linearLimit", &ConfigurableJoint::linearLimit)
        .Field("lowAngularXLimit", &ConfigurableJoint::lowAngularXLimit)
        .Field("highAngularXLimit", &ConfigurableJoint::highAngularXLimit)
        .Field("angularYLimit", &ConfigurableJoint::angularYLimit)
        .Field("angularZLimit", &ConfigurableJoint::angularZLimit)
        .Field("enableCollision", &ConfigurableJoint::enableCollision_);
}

// The strings are the names the types are registered under, so renaming a class must leave them
// alone. Collider is not registered itself; its keys reach the registry through the shapes that
// name it as their base.
void RegisterPhysicsTypes(TypeRegistry& types) {
    types.Register<Rigidbody>("Rigidbody");
    types.Register<BoxCollider>("BoxCollider");
    types.Register<SphereCollider>("SphereCollider");
    types.Register<CapsuleCollider>("CapsuleCollider");
    types.Register<MeshCollider>("MeshCollider");
    types.Register<WheelCollider>("WheelCollider");
    types.Register<ConfigurableJoint>("ConfigurableJoint");
}

}  // namespace engine
