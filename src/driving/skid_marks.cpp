#include "driving/skid_marks.h"

#include <cmath>
#include <exception>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/kit/road.h"
#include "platform/physics/collider.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"

void SkidMarks::Update() {
    // A bad frame (a contact without its collider, a template gone) ends only that frame.
    try {
        Step();
    } catch (const std::exception&) {
    }
}

void SkidMarks::Step() {
    engine::WheelCollider* wheel = CorrespondingCollider.get();
    if (!wheel) return;
    engine::WheelHit hit;
    const bool grounded = wheel->GetGroundHit(hit);
    if (debug) engine::Debug::Log("skid slip " + std::to_string(hit.sidewaysSlip));
    const float s = grounded ? std::fabs(hit.sidewaysSlip) : 0.0f;
    // Marks lie where the tyre meets the ground; the wheel's own object hangs above it.
    const engine::Vector3 at = grounded ? hit.point : wheel->transform().position();
    if (s > onSlip) {
        if (skiding_) {
            if (engine::GameObject* t = skid_.get()) {
                t->transform().SetParent(nullptr);
                t->transform().SetPosition(at);
            }
            if (engine::GameObject* fx = road_.get()) {
                fx->transform().SetParent(nullptr);
                fx->transform().SetPosition(at);
            }
            return;
        }
        if (!skidMarkPrefab) return;
        engine::Transform& wheelObject = wheel->transform();
        const engine::Quaternion rot = wheelObject.rotation();
        skid_ = engine::Instantiate(*skidMarkPrefab, at, rot, &wheelObject);
        skid_->SetName("skid");
        road_ = nullptr;
        engine::Collider* ground = hit.collider.get();
        if (roadFX && ground && ground->CompareTag("Road")) road_ = engine::Instantiate(*roadFX, at, rot, &wheelObject);
        skiding_ = true;
    } else if (s <= offSlip && skiding_) {
        // A skid of a single frame never reached the branch above, so its trail still hangs on
        // the wheel and would be drawn behind it for the rest of the drive: let go of it where
        // it lies, as a longer skid's trail already is.
        for (engine::GameObject* o : {skid_.get(), road_.get()})
            if (o && o->transform().parent() == &wheel->transform()) o->transform().SetParent(nullptr);
        skiding_ = false;
    }
}

void SurfaceScript::Start() {
    engine::GameObject* parent = transform().parent() ? &transform().parent()->gameObject() : nullptr;
    auto* marker = parent ? parent->GetComponent<engine::RoadMarker>() : nullptr;
    engine::Road* road = marker ? marker->road.get() : nullptr;
    const int type = road ? road->materialType : 0;
    const std::string name = type != 0 ? "surfaceAlphaMaterial" : "surfaceMaterial";
    auto* loaded = engine::Engine::Get().assets().Load<engine::Material>("prefabs/materials/" + name + ".json");
    auto* renderer = GetComponent<engine::MeshRenderer>();
    if (!loaded || !renderer) return;
    own_ = std::make_unique<engine::Material>(*loaded);
    renderer->SetSharedMaterial(own_.get());
}
