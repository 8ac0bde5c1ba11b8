// The vehicle template kit: the components of the older garage and driving scenes.
//
// Each piece is a component of its own in this folder, registered below: the controller; the
// shop window, money store, upgrade menu and first-run set-up (kit_shop.h); the horn and colour
// loader (kit_vehicle.h). The steering wheel, camera manager, follow camera, collision counter,
// turn-signal flasher, checkpoint markers and trailer coupling join as the features that use them
// are built, each with a header of its own and a line in RegisterKitTypes.
#pragma once

#include "platform/core/reflect.h"
#include "platform/kit/car_controller.h"
#include "platform/kit/kit_shop.h"
#include "platform/kit/kit_vehicle.h"

namespace engine {

// Registers the kit's components under their class names.
void RegisterKitTypes(TypeRegistry& types);

}  // namespace engine
