// A camera rig that follows a vehicle in one of six modes. It moves its own object; a render
// camera on the same object draws through it. Key C (or the game controller's North button)
// cycles the modes when `allowCycling`: chase, top-down, first person, wheel, fixed, cinematic.
//
// Every change of any camera's mode raises the static OnCameraChanged with the new mode;
// setting the mode it already has raises nothing.
#pragma once

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/physics/physics_world.h"

namespace engine {

class VehicleController;

class VehicleCamera : public Component {
public:
    enum class CameraMode : int { Chase = 0, FirstPerson = 1, Wheel = 2, Fixed = 3, Cinematic = 4, TopDown = 5 };
    static constexpr int kModeCount = 6;

    static void Reflect(Reflector<VehicleCamera>& r);
    static inline Event<void(CameraMode)> OnCameraChanged;

    // The vehicle followed; empty: the scene manager's active player vehicle.
    Ref<VehicleController> target;
    bool allowCycling = true;

    float chaseDistance = 15, chaseHeight = 5.5f, chaseSmoothing = 5;  // smoothing: 1/s
    // The chase camera keeps this far in front of anything solid behind the bus, and comes no
    // nearer than chaseMinDistance to the point it is pulled in to.
    float chaseClearance = 0.5f, chaseMinDistance = 2;
    Vector3 firstPersonOffset{-0.75f, 2.5f, 5.3f};  // the driver's eyes, vehicle-local
    Vector3 wheelOffset{-1.9f, 0.7f, 4.6f};         // beside the front left wheel
    float fixedRange = 70;                          // a fixed camera is moved on beyond this
    float cinematicDistance = 20, cinematicHeight = 4, cinematicSpeed = 12;  // degrees a second
    float topDownHeight = 40;

    CameraMode mode() const { return mode_; }
    void SetMode(CameraMode mode);
    void NextMode();
    // Vertical field of view of the current mode, for the render camera.
    float fieldOfView() const;
    // What picking through this camera needs.
    CameraView view(const Rect& pixelRect) const;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    void LateUpdate() override;

private:
    void Place(bool snap);
    // `to`, or the last point on the way there from `from` that is clear of solid colliders other
    // than the bus's.
    Vector3 Unblocked(const Vector3& from, const Vector3& to, const VehicleController& vehicle) const;

    CameraMode mode_ = CameraMode::Chase;
    bool placed_ = false;
    Vector3 fixedSpot_;
    bool fixedSpotSet_ = false;
    float orbit_ = 0;
    bool northWasDown_ = false;
};

}  // namespace engine

ENGINE_ENUM(engine::VehicleCamera::CameraMode, {"Chase", engine::VehicleCamera::CameraMode::Chase},
            {"FirstPerson", engine::VehicleCamera::CameraMode::FirstPerson},
            {"Wheel", engine::VehicleCamera::CameraMode::Wheel}, {"Fixed", engine::VehicleCamera::CameraMode::Fixed},
            {"Cinematic", engine::VehicleCamera::CameraMode::Cinematic},
            {"TopDown", engine::VehicleCamera::CameraMode::TopDown});
