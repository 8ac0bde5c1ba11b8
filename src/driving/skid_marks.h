// Skid marks and road surfaces.
//
// SkidMarks sits on each wheel: when the wheel's sideways slip rises above `onSlip` it lays a
// new trail (a copy of `skidMarkPrefab`, named "skid") at the wheel's contact with the ground,
// plus `roadFX` when the ground there is tagged "Road"; while the slip stays above `offSlip` the
// trail (and effect) follow the contact point, detached from the wheel so that they keep only
// its position; at or below `offSlip` the skid ends and the trail stays where it lies. Between
// the two thresholds nothing starts or stops, so the marks never flicker. Trails are made only
// when a skid starts and live until the scene goes.
//
// SurfaceScript gives a road piece its surface: "surfaceMaterial" for an opaque road,
// "surfaceAlphaMaterial" for any other material type of the road its parent's marker names.
#pragma once

#include <memory>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/reflect.h"
#include "platform/render/material.h"

namespace engine {
class WheelCollider;
}  // namespace engine

class SkidMarks : public engine::Component {
public:
    static void Reflect(engine::Reflector<SkidMarks>& r);

    engine::Ref<engine::WheelCollider> CorrespondingCollider;
    engine::Ref<engine::GameObject> skidMarkPrefab;
    float onSlip = 0.07f;
    float offSlip = 0.01f;
    bool debug = false;
    engine::Ref<engine::GameObject> roadFX;

    bool skiding() const { return skiding_; }
    engine::GameObject* skid() const { return skid_.get(); }
    engine::GameObject* road() const { return road_.get(); }

    void Update() override;

private:
    void Step();

    bool skiding_ = false;
    engine::Ref<engine::GameObject> skid_;
    engine::Ref<engine::GameObject> road_;
};

class SurfaceScript : public engine::Component {
public:
    static void Reflect(engine::Reflector<SurfaceScript>& r) {}
    void Start() override;
    const engine::Material* surface() const { return own_.get(); }

private:
    // The copy the renderer draws with; a copy, so that tinting one piece never tints another.
    std::unique_ptr<engine::Material> own_;
};
