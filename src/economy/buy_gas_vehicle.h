// What the fuel-and-repair panel asks of the vehicle package: the active player vehicle, its fuel,
// tank and condition, and the four things the panel does to it. Kept apart so that the panel's
// logic does not depend on the package's headers; only buy_gas_vehicle.cpp includes them.
#pragma once

namespace engine {
class Component;
}

namespace Orvane::UI::BuyGasVehicle {

// The package's active player vehicle (its vehicle controller) at this moment, or null.
engine::Component* Active();
float CurrentFuel(const engine::Component& vehicle);
float TankCapacity(const engine::Component& vehicle);
// True while the vehicle is undamaged.
bool IsRepaired(const engine::Component& vehicle);
// Fills the tank to its capacity, gives control back and starts the engine (normal start-up).
void Refuel(engine::Component& vehicle);
// Sets the repair-now flag; the package repairs the vehicle from it.
void RepairNow(engine::Component& vehicle);

}  // namespace Orvane::UI::BuyGasVehicle
