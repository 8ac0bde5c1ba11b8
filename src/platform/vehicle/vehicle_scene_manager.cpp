/*
 * Two function-local static handles hold all the state, one for the vehicle and one for the
 * camera. Setters overwrite a handle and getters resolve it afresh on each call, so callers should
 * ask again rather than keep the pointer.
 */
#include "platform/vehicle/vehicle_scene_manager.h"

#include "platform/core/object.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"

namespace engine {

namespace {
// Handles, so that a destroyed vehicle or camera reads as absent without anyone clearing it.
Ref<VehicleController>& Vehicle() {
    static Ref<VehicleController> vehicle;
    return vehicle;
}
Ref<VehicleCamera>& Camera() {
    static Ref<VehicleCamera> camera;
    return camera;
}
}  // namespace

VehicleController* VehicleSceneManager::activePlayerVehicle() {
    // The handle can still resolve while the object waits for its destruction, so both tests are
    // needed.
    VehicleController* v = Vehicle().get();
    return v && !v->isDestroyed() ? v : nullptr;
}

VehicleCamera* VehicleSceneManager::activePlayerCamera() {
    VehicleCamera* c = Camera().get();
    return c && !c->isDestroyed() ? c : nullptr;
}

void VehicleSceneManager::SetActivePlayerVehicle(VehicleController* vehicle) { Vehicle() = vehicle; }
void VehicleSceneManager::SetActivePlayerCamera(VehicleCamera* camera) { Camera() = camera; }

}  // namespace engine
