// The few things gameplay asks of the vehicle package's player vehicle, in one place: finding it,
// placing it, giving and taking control, the engine, and its rigid body. Only this seam's .cpp
// includes the package.
#pragma once

namespace engine {
class GameObject;
class Rigidbody;
class Transform;
class VehicleController;
}  // namespace engine

namespace Orvane::Game::PlayerVehicle {

// The package's active player vehicle, or null.
engine::VehicleController* Active();
// The vehicle controller on this object, or null.
engine::VehicleController* Of(engine::GameObject& object);
// While false the vehicle ignores the player.
void SetCanControl(engine::VehicleController& vehicle, bool canControl);
// Normal start-up (takes a moment) or at once.
void StartEngine(engine::VehicleController& vehicle, bool immediate);
void StopEngine(engine::VehicleController& vehicle);
// The body whose kinematic flag freezes the vehicle; null when it has none.
engine::Rigidbody* Body(engine::VehicleController& vehicle);
// The object that carries the controller, for handles that must outlive a call.
engine::GameObject& ObjectOf(engine::VehicleController& vehicle);
// Puts the vehicle at the target's position and rotation (a teleport for its body).
void PlaceAt(engine::VehicleController& vehicle, const engine::Transform& target);

}  // namespace Orvane::Game::PlayerVehicle
