// The driving-scene vehicle module: what game code includes.
#pragma once

#include "platform/core/reflect.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_input.h"
#include "platform/vehicle/vehicle_scene_manager.h"

namespace engine {

// Registers VehicleController, VehicleCamera and ScriptedVehicleInput under those names.
void RegisterVehicleTypes(TypeRegistry& types);

}  // namespace engine
