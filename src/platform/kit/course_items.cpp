/*
 * Responds to colliders tagged Player entering a trigger: it counts checkpoints, adds to saved
 * collision and failure totals, and couples a trailer by its joint.
 */
#include "platform/kit/course_items.h"

#include "platform/core/game_object.h"
#include "platform/core/prefs.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace engine {

namespace {
bool IsPlayer(const Collider& other) { return other.CompareTag("Player"); }
void AddToSaved(const char* key) { PlayerPrefs::SetInt(key, PlayerPrefs::GetInt(key, 0) + 1); }
}  // namespace

void CheckpointMarker::OnTriggerEnter(Collider& other) {
    if (!IsPlayer(other)) return;
    ++reached_;
    onReached.Invoke();
}

void CollisionItem::OnTriggerEnter(Collider& other) {
    if (!IsPlayer(other)) return;
    AddToSaved("TotalCollisions");
    // Each player entry adds to TotalCollisions, but `failed_` lets an item count and announce its
    // failure only once.
    if (!failsCourse || failed_) return;
    failed_ = true;
    AddToSaved("TotalFailed");
    onFailed.Invoke();
}

void TrailerCoupling::OnTriggerEnter(Collider& other) {
    if (coupled_ || !IsPlayer(other)) return;
    Rigidbody* body = other.attachedRigidbody();
    ConfigurableJoint* j = joint.get();
    // Returning before `coupled_` is set lets a later entry try again.
    if (!body || !j) return;
    coupled_ = true;
    j->connectedBody = body;
    // Enabling builds the joint in the placement the two bodies have now.
    j->SetEnabled(true);
    onCoupled.Invoke();
}

}  // namespace engine
