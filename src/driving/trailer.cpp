/*
 * Holds two components that do not call each other. Trailer works every frame: it poses the wheel
 * models, then sets wheel torque only while `isActive`, which SetActive switches together with the
 * flasher and the joint. TrailerCamera works on trigger events, using the camera manager its Start
 * looked up.
 */
#include "driving/trailer.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/kit/kit.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"

void Trailer::Start() {
    // The body is found through the first wheel, so centerOfMass goes to whichever body carries
    // that wheel.
    if (!Wheel_Colliders.empty() && Wheel_Colliders[0])
        if (engine::Rigidbody* body = Wheel_Colliders[0]->attachedRigidbody()) body->SetCenterOfMass(centerOfMass);
    rigid = GetComponent<engine::Rigidbody>();
    if (rigid) rigid->SetInterpolation(engine::Rigidbody::Interpolation::Interpolate);
}

void Trailer::Update() {
    // Colliders and models pair up by index; entries beyond the shorter list are ignored.
    const size_t n = std::min(Wheel_Colliders.size(), Wheel_Transforms.size());
    for (size_t i = 0; i < n; ++i) {
        engine::WheelCollider* wc = Wheel_Colliders[i].get();
        engine::Transform* model = Wheel_Transforms[i].get();
        if (!wc || !model) continue;
        engine::Vector3 p;
        engine::Quaternion q;
        wc->GetWorldPose(p, q);
        model->SetPositionAndRotation(p, q);
    }
    // The models were posed before this return, so an uncoupled trailer's wheels still follow the
    // physics.
    if (!isActive) return;
    for (auto& w : Wheel_Colliders)
        if (w) w->motorTorque = w->isGrounded() ? 0.5f : 0.0f;
}

void Trailer::SetActive(bool state) {
    isActive = state;
    if (auto* flasher = GetComponent<engine::TurnSignalFlasher>()) flasher->isActive = state;
    if (auto* joint = GetComponent<engine::ConfigurableJoint>()) joint->SetEnableCollision(state);
}

void TrailerCamera::Start() {
    if (checkPoints) checkPoints->SetActive(false);
    manager = engine::Engine::Get().FindObjectOfType<engine::CameraManager>();
}

void TrailerCamera::OnTriggerEnter(engine::Collider& other) {
    if (!other.CompareTag("Player")) return;
    // With no manager the view stays as it is, but the checkpoints below still appear.
    if (engine::CameraManager* m = manager.get()) {
        m->ActivateCamera(cameraIndex);
        m->canChange = false;
    }
    if (checkPoints) checkPoints->SetActive(true);
    if (helpArrow) engine::Destroy(helpArrow.get());
}

void TrailerCamera::OnTriggerExit(engine::Collider& other) {
    if (!other.CompareTag("Player")) return;
    if (engine::CameraManager* m = manager.get()) {
        m->ActivateCamera(0);
        m->canChange = true;
    }
}
