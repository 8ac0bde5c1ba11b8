#include "platform/vehicle/vehicle_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_scene_manager.h"

namespace engine {

void VehicleCamera::Awake() { VehicleSceneManager::SetActivePlayerCamera(this); }

void VehicleCamera::OnDestroy() {
    if (VehicleSceneManager::activePlayerCamera() == this) VehicleSceneManager::SetActivePlayerCamera(nullptr);
}

void VehicleCamera::SetMode(CameraMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    placed_ = false;  // a new mode starts at its place, not on the way there
    fixedSpotSet_ = false;
    OnCameraChanged.Raise(mode);
}

// The cycle puts the views a driver needs first: behind the bus for driving, straight down for
// parking into a bay, then the driver's seat; the show-off views come last. The mode numbers
// themselves are fixed (scenes store them), only the order of the cycle is ours.
static constexpr VehicleCamera::CameraMode kCycle[VehicleCamera::kModeCount] = {
    VehicleCamera::CameraMode::Chase, VehicleCamera::CameraMode::TopDown,   VehicleCamera::CameraMode::FirstPerson,
    VehicleCamera::CameraMode::Wheel, VehicleCamera::CameraMode::Fixed, VehicleCamera::CameraMode::Cinematic};

void VehicleCamera::NextMode() {
    const auto* at = std::find(std::begin(kCycle), std::end(kCycle), mode_);
    const std::ptrdiff_t i = at == std::end(kCycle) ? 0 : at - std::begin(kCycle) + 1;
    SetMode(kCycle[i % kModeCount]);
}

float VehicleCamera::fieldOfView() const {
    static const float fov[kModeCount] = {60, 70, 65, 40, 50, 55};
    return fov[static_cast<int>(mode_)];
}

CameraView VehicleCamera::view(const Rect& pixelRect) const {
    CameraView v;
    v.position = transform().position();
    v.rotation = transform().rotation();
    v.fieldOfView = fieldOfView();
    v.pixelRect = pixelRect;
    return v;
}

void VehicleCamera::Update() {
    if (!allowCycling) return;
    // The pad reports held buttons; a press is a change from up to down.
    bool north = Input::GetGamepadButton(GamepadButton::North);
    if (Input::GetKeyDown(KeyCode::C) || (north && !northWasDown_)) NextMode();
    northWasDown_ = north;
}

void VehicleCamera::LateUpdate() {
    Place(!placed_);
    placed_ = true;
}

Vector3 VehicleCamera::Unblocked(const Vector3& from, const Vector3& to, const VehicleController& vehicle) const {
    const Vector3 d = to - from;
    const float length = d.magnitude();
    if (length < 1e-3f) return to;
    // Nearest first; the bus's own colliders (body, markers, wheels) are looked through.
    for (const RaycastHit& hit : Physics::RaycastAll(Ray{from, d / length}, length + chaseClearance)) {
        const Collider* c = hit.collider.get();
        if (!c || c->GetComponentInParent<VehicleController>() == &vehicle) continue;
        const float clear = std::max(chaseMinDistance, hit.distance - chaseClearance);
        return clear < length ? from + d / length * clear : to;
    }
    return to;
}

void VehicleCamera::Place(bool snap) {
    VehicleController* vehicle = target ? target.get() : VehicleSceneManager::activePlayerVehicle();
    if (!vehicle) return;
    const Transform& t = vehicle->transform();
    Transform& cam = transform();
    const Vector3 p = t.position();
    Vector3 ahead(t.forward().x, 0, t.forward().z);
    ahead = ahead.normalized();
    if (ahead == Vector3::zero()) ahead = Vector3::forward();
    const Vector3 side = Vector3::Cross(Vector3::up(), ahead);  // to the vehicle's right
    const Vector3 look = p + Vector3::up() * 1.6f;
    const float dt = Time::deltaTime();
    const float follow = snap ? 1.0f : 1.0f - std::exp(-chaseSmoothing * dt);
    auto lookFrom = [&](const Vector3& at, const Vector3& point) {
        cam.SetPositionAndRotation(at, Quaternion::LookRotation(point - at));
    };

    switch (mode_) {
        case CameraMode::Chase: {
            Vector3 wanted = p - ahead * chaseDistance + Vector3::up() * chaseHeight;
            Vector3 at = Vector3::Lerp(cam.position(), wanted, follow);
            // Something solid between the bus and the camera (a wall, a trunk): the camera comes
            // in along the line from the bus at once, not over the smoothing, so it never shows
            // the inside of a building.
            at = Unblocked(p + Vector3::up() * chaseHeight * 0.5f, at, *vehicle);
            lookFrom(at, look + ahead * 4);
            break;
        }
        case CameraMode::FirstPerson:
            cam.SetPositionAndRotation(t.TransformPoint(firstPersonOffset), t.rotation() * Quaternion::Euler(6, 0, 0));
            break;
        case CameraMode::Wheel:
            cam.SetPositionAndRotation(t.TransformPoint(wheelOffset), t.rotation() * Quaternion::Euler(4, 0, 0));
            break;
        case CameraMode::Fixed:
            // A roadside camera: set up ahead of the vehicle, watching it pass, and moved on
            // ahead again once it is out of range. The spot is pulled in towards the road where
            // a building stands, so the camera never waits inside one.
            if (!fixedSpotSet_ || Vector3::Distance(fixedSpot_, p) > fixedRange) {
                const Vector3 road = look + ahead * (fixedRange * 0.5f);
                fixedSpot_ = Unblocked(look, road, *vehicle);
                fixedSpot_ = Unblocked(fixedSpot_, fixedSpot_ + side * 9 + Vector3::up() * 1.4f, *vehicle);
                fixedSpotSet_ = true;
            }
            lookFrom(fixedSpot_, look);
            break;
        case CameraMode::Cinematic: {
            orbit_ = Mathf::Repeat(orbit_ + cinematicSpeed * dt, 360);
            Vector3 around = Quaternion::AngleAxis(orbit_, Vector3::up()) * -ahead;
            lookFrom(Unblocked(look, p + around * cinematicDistance + Vector3::up() * cinematicHeight, *vehicle), look);
            break;
        }
        case CameraMode::TopDown:
            cam.SetPositionAndRotation(p + Vector3::up() * topDownHeight, Quaternion::LookRotation(Vector3::down(), ahead));
            break;
    }
}

}  // namespace engine
