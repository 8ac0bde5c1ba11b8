// The vehicle template kit: the components of the older garage and driving scenes.
//
// Each piece is a component of its own in this folder, registered below. The controller is
// here; the steering wheel, horn, camera manager, shop window, money store, upgrade menu,
// first-run set-up, colour loader, follow camera, collision counter, turn-signal flasher,
// checkpoint markers and trailer coupling join as the features that use them are built, each
// with a header of its own and a line in RegisterKitTypes.
#pragma once

#include "platform/core/reflect.h"
#include "platform/kit/car_controller.h"

namespace engine {

// Registers the kit's components under their names (CarController).
void RegisterKitTypes(TypeRegistry& types);

}  // namespace engine
