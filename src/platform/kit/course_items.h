// The kit's course pieces, each a trigger volume that reacts to the object tagged "Player":
//
//   CheckpointMarker  `onReached` once each time the player enters it while it is shown (the
//                     scene binds it to the course's checkpoint manager);
//   CollisionItem     a cone or barrier: each touch adds 1 to the saved "TotalCollisions"; one
//                     with `failsCourse` also adds 1 to "TotalFailed" and raises `onFailed`
//                     (the scene shows its failure panel) — once, however often it is touched;
//   TrailerCoupling   on a trailer's hitch: when the player's hitch meets it, the trailer's
//                     joint is joined to the player's body and enabled where the two stand,
//                     and `onCoupled` runs (the trailer's own set-up, the next checkpoint).
// Touches by anything untagged change nothing.
#pragma once

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/physics/joint.h"

namespace engine {

class CheckpointMarker : public Component {
public:
    static void Reflect(Reflector<CheckpointMarker>& r);
    BoundEvent onReached;
    int reachedCount() const { return reached_; }
    void OnTriggerEnter(Collider& other) override;

private:
    int reached_ = 0;
};

class CollisionItem : public Component {
public:
    static void Reflect(Reflector<CollisionItem>& r);
    bool failsCourse = false;
    BoundEvent onFailed;
    bool failed() const { return failed_; }
    void OnTriggerEnter(Collider& other) override;

private:
    bool failed_ = false;
};

class TrailerCoupling : public Component {
public:
    static void Reflect(Reflector<TrailerCoupling>& r);
    Ref<ConfigurableJoint> joint;  // left disabled in the scene until the coupling
    BoundEvent onCoupled;
    bool coupled() const { return coupled_; }
    void OnTriggerEnter(Collider& other) override;

private:
    bool coupled_ = false;
};

}  // namespace engine
