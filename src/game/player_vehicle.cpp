/*
 * Thin forwarding functions between gameplay code and the vehicle package. Active and Of yield
 * pointers that a caller must test for null; the other functions take a reference, so that test
 * has to come first.
 */
#include "game/player_vehicle.h"

#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/vehicle/vehicle.h"

namespace Orvane::Game::PlayerVehicle {

engine::VehicleController* Active() { return engine::VehicleSceneManager::activePlayerVehicle(); }

engine::VehicleController* Of(engine::GameObject& object) { return object.GetComponent<engine::VehicleController>(); }

void SetCanControl(engine::VehicleController& vehicle, bool canControl) { vehicle.canControl = canControl; }

void StartEngine(engine::VehicleController& vehicle, bool immediate) {
    if (immediate) vehicle.StartEngineInstantly();
    else vehicle.StartEngine();
}

void StopEngine(engine::VehicleController& vehicle) { vehicle.StopEngine(); }

engine::Rigidbody* Body(engine::VehicleController& vehicle) { return vehicle.rigidbody(); }

engine::GameObject& ObjectOf(engine::VehicleController& vehicle) { return vehicle.gameObject(); }

// Position and rotation are both read from the target and set in one call; the target itself is
// not changed.
void PlaceAt(engine::VehicleController& vehicle, const engine::Transform& target) {
    vehicle.transform().SetPositionAndRotation(target.position(), target.rotation());
}

}  // namespace Orvane::Game::PlayerVehicle
