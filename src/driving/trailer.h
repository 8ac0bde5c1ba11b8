// Driving with a trailer.
//
// Trailer sits on a trailer body with wheels of its own: every frame it puts the visible wheel
// models on the physics wheels and, while coupled (`isActive`), gives each grounded wheel a
// small rolling torque (0.5 N·m) and a wheel in the air none. SetActive(state) also switches
// the kit flasher on the same object and collision between the two bodies of its coupling
// joint; the kit's coupling trigger calls it when the truck backs onto the hitch.
//
// TrailerCamera is the trigger zone round a trailer's pick-up place: while the object tagged
// "Player" is inside, the camera manager shows camera `cameraIndex` and switching is locked;
// leaving returns to camera 0 and unlocks. Entering also reveals the course's checkpoints and
// removes the help arrow (already gone on a second visit: nothing else new happens).
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/core/transform.h"

namespace engine {
class CameraManager;
class Collider;
class Rigidbody;
class WheelCollider;
}  // namespace engine

class Trailer : public engine::Component {
public:
    static void Reflect(engine::Reflector<Trailer>& r);

    std::vector<engine::Ref<engine::WheelCollider>> Wheel_Colliders;
    std::vector<engine::Ref<engine::Transform>> Wheel_Transforms;
    engine::Vector3 centerOfMass;
    bool isActive = false;

    void SetActive(bool state);

    void Start() override;
    void Update() override;

private:
    engine::Ref<engine::Rigidbody> rigid;
};

class TrailerCamera : public engine::Component {
public:
    static void Reflect(engine::Reflector<TrailerCamera>& r);

    int cameraIndex = 0;
    engine::Ref<engine::GameObject> helpArrow;
    engine::Ref<engine::GameObject> checkPoints;

    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

private:
    engine::Ref<engine::CameraManager> manager;
};
