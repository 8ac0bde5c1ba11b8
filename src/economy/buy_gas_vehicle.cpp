/*
 * Thin adapter between the panel and the vehicle package: each function takes the component as an
 * opaque reference, casts it to the controller and reads or sets its fields directly.
 */
#include "economy/buy_gas_vehicle.h"

#include "platform/vehicle/vehicle.h"

namespace Orvane::UI::BuyGasVehicle {

namespace {
// The cast is unchecked, so callers must pass a component that really is a VehicleController, such
// as the non-null result of Active.
const engine::VehicleController& Controller(const engine::Component& vehicle) {
    return static_cast<const engine::VehicleController&>(vehicle);
}
engine::VehicleController& Controller(engine::Component& vehicle) { return static_cast<engine::VehicleController&>(vehicle); }
}  // namespace

engine::Component* Active() { return engine::VehicleSceneManager::activePlayerVehicle(); }
float CurrentFuel(const engine::Component& vehicle) { return Controller(vehicle).fuel; }
float TankCapacity(const engine::Component& vehicle) { return Controller(vehicle).fuelCapacity; }
bool IsRepaired(const engine::Component& vehicle) { return Controller(vehicle).repaired; }

void Refuel(engine::Component& vehicle) {
    engine::VehicleController& v = Controller(vehicle);
    v.canControl = true;
    v.fuel = v.fuelCapacity;
    // The normal start-up; StartEngine refuses an empty tank, so the fuel goes in first.
    v.StartEngine();
}

void RepairNow(engine::Component& vehicle) { Controller(vehicle).repairNow = true; }

}  // namespace Orvane::UI::BuyGasVehicle
