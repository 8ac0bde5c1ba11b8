// A configurable joint between the rigid body on its object and `connectedBody` (or the world
// when that is empty), as far as couplings such as a trailer hitch need: each linear and
// angular axis of the joint frame locked, limited or free, and a switch for collision between
// the two joined bodies.
//
// The joint frame sits at `anchor` on this body with this body's axes; the joint holds the
// two bodies in the relative placement they had when it was built (when it is enabled and
// both bodies exist). It is rebuilt when either body is rebuilt.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace engine {

class Rigidbody;

namespace physics_detail {
struct JointEntry;
struct WorldImpl;
}  // namespace physics_detail

class ConfigurableJoint : public Component {
public:
    enum class Motion { Locked, Limited, Free };

    static void Reflect(Reflector<ConfigurableJoint>& r);

    Ref<Rigidbody> connectedBody;
    Vector3 anchor;  // on this body, object-local
    Motion xMotion = Motion::Locked, yMotion = Motion::Locked, zMotion = Motion::Locked;
    Motion angularXMotion = Motion::Free, angularYMotion = Motion::Free, angularZMotion = Motion::Free;
    float linearLimit = 0;        // metres either way, for Limited linear axes
    float lowAngularXLimit = -30;  // degrees (pitch)
    float highAngularXLimit = 30;
    float angularYLimit = 30;  // degrees either way (yaw)
    float angularZLimit = 30;  // degrees either way (roll)

    bool enableCollision() const { return enableCollision_; }
    // Takes effect at once; contacts between the two bodies are dropped or found afresh.
    void SetEnableCollision(bool enable);

    void OnEnable() override;
    void OnDisable() override;
    ~ConfigurableJoint() override;

private:
    friend struct physics_detail::WorldImpl;
    bool enableCollision_ = false;
    physics_detail::JointEntry* entry_ = nullptr;
};

}  // namespace engine

ENGINE_ENUM(engine::ConfigurableJoint::Motion, {"Locked", engine::ConfigurableJoint::Motion::Locked},
            {"Limited", engine::ConfigurableJoint::Motion::Limited},
            {"Free", engine::ConfigurableJoint::Motion::Free});
